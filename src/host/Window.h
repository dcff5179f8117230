#pragma once
// The host's window system: window classes, windows with window procedures and a message queue per
// thread, over one of two back ends.
//
// - Headless: windows exist only in this process; messages come from posts and sends (tests post input
//   into the queue as the X11 back end would).
// - X11: every top-level window and child window also has an X window; X events become the messages a
//   window procedure expects (keys, mouse buttons, the wheel, motion, focus, size and position, exposure,
//   and the window manager's close request), queued for the window's thread.
// The window system opens on first use with the back end chosen by openWindowSystem's automatic rule:
// X11 when DISPLAY is set and the display opens, else headless.
//
// Messages: sent messages run the window procedure at once on the window's thread (a send from another
// thread waits until that thread retrieves messages); posted messages queue for the window's thread. The
// retrieving calls serve, in this order: messages sent by other threads and processes, posted and input
// messages (first in, first out), the quit message once the queue holds nothing else, then WM_PAINT for
// a window with an invalid area (until the window is validated).
//
// Windows of other processes: each process that has a top-level window offers them on a local socket
// in a per-user, per-desktop folder (host/NamedLock.h), so enumWindows also lists the top-level windows
// of the user's other processes on the same desktop, and sendMessageTimeout, sendMessage (WM_COPYDATA,
// registered messages, WM_NULL, WM_CLOSE and messages from WM_USER on), isIconic, showWindow and
// setForegroundWindow reach them. Their messages run while that process retrieves messages.
//
// Texts are UTF-16 (window titles, class names). Failures set the host's last error (HostErrors.h).
// Window sizes have no frame here: a window's rectangle and its client area have the same size (an X
// window manager draws its decorations outside the window).

#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo::host {

enum class WindowSystemKind { Automatic, Headless, X11 };

// Opens the window system with the back end asked for (Automatic: X11 when DISPLAY is set and opens,
// else headless). False when it is open already, or when X11 was asked for and the display does not open
// (reported). Other calls open it with Automatic on first use.
bool openWindowSystem(WindowSystemKind kind);
// Destroys every window left (their procedures see WM_DESTROY), forgets classes, queues and registered
// messages, withdraws this process's windows from the desktop and closes the display.
void closeWindowSystem();
// Headless or X11 once open; Automatic while closed.
WindowSystemKind getWindowSystemKind();

// The X11 back end's display (a Display*) and a window's X window id; null and 0 when headless.
void* getNativeDisplay();
unsigned long getNativeWindow(WindowHandle window);

// A window class. className is copied; the class's atom can stand for its name (makeIntAtom).
struct WindowClass {
    uint32_t style;
    WindowProc wndProc;
    int32_t cbClsExtra;
    int32_t cbWndExtra; // bytes of window memory (0 .. 1024) for getWindowLongPtr at offsets 0, 8, ...
    uintptr_t hInstance;
    uintptr_t hIcon;   // recorded only
    uintptr_t hCursor; // recorded only
    uintptr_t hbrBackground;
    const char16_t* lpszMenuName;
    const char16_t* lpszClassName;
    uintptr_t hIconSm;
};

// Class names and registered message names share one atom table (names compared without regard to
// ASCII case); atoms lie in 0xC000 .. 0xFFFF and start from a hash of the name, so that the processes of
// a desktop give one name the same number (a message that goes to another process also carries its name).
inline const char16_t* makeIntAtom(uint16_t atom) {
    return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(atom));
}

// The class's atom; 0 on failure (ERROR_CLASS_ALREADY_EXISTS for a name registered already by this
// instance, ERROR_INVALID_PARAMETER for a missing procedure or name or a bad extra size).
uint16_t registerClass(const WindowClass& windowClass);
// ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
bool unregisterClass(const char16_t* className, uintptr_t instance);

// Creates a window: the procedure sees WM_GETMINMAXINFO, WM_NCCREATE (0 refuses), WM_CREATE (-1
// refuses), WM_SIZE and WM_MOVE, and with WS_VISIBLE the window is shown as by showWindow (SW_SHOW).
// x, y, width and height may be CW_USEDEFAULT (position 0, 0; size 640 x 480). A parent makes a child
// window (WS_CHILD) or an owned one. The minimum tracking size that the procedure gives for
// WM_GETMINMAXINFO becomes the X window's minimum size. 0 on failure: ERROR_CANNOT_FIND_WND_CLASS,
// ERROR_INVALID_WINDOW_HANDLE (parent), ERROR_TLW_WITH_WSCHILD (WS_CHILD without a parent), or a refusal by
// the procedure (which then has heard WM_NCDESTROY).
WindowHandle createWindow(uint32_t exStyle, const char16_t* className, const char16_t* windowName,
                          uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                          WindowHandle parent, uintptr_t menu, uintptr_t instance, void* param);
// WM_DESTROY to the window, then its children, then WM_NCDESTROY; the handle is dead afterwards. Only on
// the window's thread (ERROR_ACCESS_DENIED otherwise).
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
bool isWindowVisible(WindowHandle window);
// Minimised.
bool isIconic(WindowHandle window);
WindowHandle getParent(WindowHandle window);
// A stand-in for the screen: its rectangle is the screen's size (the X root window, else 1024 x 768).
WindowHandle getDesktopWindow();

// What the system does with a message the procedure does not handle: WM_CLOSE destroys the window,
// WM_SYSCOMMAND carries out SC_CLOSE, SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE, Alt+F4 becomes SC_CLOSE,
// WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE, WM_PAINT validates, WM_NCCREATE answers 1, WM_SETTEXT,
// WM_GETTEXT and WM_GETTEXTLENGTH work on the title; everything else answers 0.
LResult defWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Runs the procedure and returns its answer; 0 for a dead window (ERROR_INVALID_WINDOW_HANDLE).
LResult sendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// As sendMessage, but gives up after timeoutMilliseconds when the window belongs to another thread or
// process (0 with ERROR_TIMEOUT). True when the message was processed; *result gets the answer.
bool sendMessageTimeout(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, uint32_t flags,
                        uint32_t timeoutMilliseconds, LResult* result);
// Queues the message for the window's thread (window 0: the calling thread, as a thread message).
bool postMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// The calling thread's next retrieval, once its queue is empty, is WM_QUIT with this code in wParam.
void postQuitMessage(int exitCode);

// window 0: any window of the thread and thread messages; (WindowHandle)-1: thread messages only.
// minFilter and maxFilter 0: every message. True when a message was found (removed with PM_REMOVE).
bool peekMessage(Message* message, WindowHandle window, uint32_t minFilter, uint32_t maxFilter,
                 uint32_t removeFlags);
// Waits for a message: 0 for WM_QUIT, -1 for a bad window filter, else 1.
int getMessage(Message* message, WindowHandle window, uint32_t minFilter, uint32_t maxFilter);
// Waits until a message is there for the calling thread (it is not removed).
void waitMessage();
// A key-down posts the character message of the key (WM_CHAR, or WM_SYSCHAR for a system key; two
// surrogates beyond U+FFFF) ahead of the queue. True for every key message, false for others.
bool translateMessage(const Message& message);
// Runs the message's window procedure; 0 for thread messages.
LResult dispatchMessage(const Message& message);
// The thread's key state as the retrieved key messages left it: bit 15 set while the key is down, bit 0
// toggled by each press.
int16_t getKeyState(uint32_t virtualKey);

// The previous visibility. Showing a hidden window sends WM_SHOWWINDOW; minimising and restoring send
// WM_SIZE; SW_SHOW, SW_SHOWNORMAL and SW_RESTORE also make the window the foreground window.
bool showWindow(WindowHandle window, int command);
// WM_ACTIVATE (WA_INACTIVE) to the window that was active, WM_ACTIVATE (WA_ACTIVE) to this one. A window of
// another process is asked to do the same there.
bool setForegroundWindow(WindowHandle window);
WindowHandle getForegroundWindow();

bool setWindowText(WindowHandle window, const char16_t* text);
// Copies at most capacity - 1 units and a terminator; the units copied.
int getWindowText(WindowHandle window, char16_t* buffer, int capacity);
// In screen coordinates (the parent's client area for a child window).
bool getWindowRect(WindowHandle window, WindowRect* rect);
// Always at (0, 0).
bool getClientRect(WindowHandle window, WindowRect* rect);
// Moves and sizes: WM_WINDOWPOSCHANGING (the procedure may change the record), then WM_WINDOWPOSCHANGED.
bool setWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags);

// The previous value; 0 with ERROR_INVALID_INDEX for an unknown index or an offset outside the window's
// extra memory.
intptr_t getWindowLongPtr(WindowHandle window, int index);
intptr_t setWindowLongPtr(WindowHandle window, int index, intptr_t value);

// Marks all of the window (rect null) as needing a paint, or validates it.
bool invalidateRect(WindowHandle window, const WindowRect* rect, bool erase);
bool validateRect(WindowHandle window, const WindowRect* rect);

// The atom of the name: the same name always gives the same message on this desktop. 0 on failure.
uint32_t registerWindowMessage(const char* name);

// Top-level windows: this process's first, then those of the other processes on the desktop. The callback
// returns false to stop. False when the callback stopped the enumeration.
using EnumWindowsProc = bool (*)(WindowHandle window, LParam lParam);
bool enumWindows(EnumWindowsProc callback, LParam lParam);

} // namespace vireo::host
