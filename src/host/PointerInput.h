#pragma once
// The pointer side of the host's window system that the window core leaves out: mouse capture, the
// conversion between client and screen coordinates, the cursor position, the cursor's display count and
// clip rectangle, and the system's mouse-trail setting.
//
// Capture: the window that holds the capture hears WM_CAPTURECHANGED (lParam the window that takes it,
// or 0) when another window takes it or when it is released. While a button is held the X server keeps
// sending the pointer's events to the window under which the press happened, so capturing asks nothing
// of the server.
//
// The cursor position is the last pointer position the X11 back end saw, or the one setCursorPos set.

#include "host/InputMessages.h"

#include <cstdint>

namespace vireo::host {

// systemParametersInfo actions.
inline constexpr uint32_t SPI_SETMOUSETRAILS = 93;
inline constexpr uint32_t SPI_GETMOUSETRAILS = 94;

// The window that had the capture, or 0. Capturing a dead window fails (0, ERROR_INVALID_WINDOW_HANDLE)
// and changes nothing.
WindowHandle setCapture(WindowHandle window);
bool releaseCapture();
WindowHandle getCapture();

// The window's client area lies at its rectangle's top-left corner; a child window's rectangle counts
// from its parent's client area. False with ERROR_INVALID_WINDOW_HANDLE for a dead window.
bool clientToScreen(WindowHandle window, WindowPoint* point);
bool screenToClient(WindowHandle window, WindowPoint* point);

bool getCursorPos(WindowPoint* point);
bool setCursorPos(int32_t x, int32_t y);
// The X11 back end's record of where the pointer is.
void noteNativeCursorPosition(int32_t x, int32_t y);

// The cursor's display count: showCursor(true) raises it by one, showCursor(false) lowers it by one, and
// the cursor counts as shown while it is 0 or more (it starts at 0). Returns the new count. Takes no lock:
// safe inside a signal handler, as clipCursor(nullptr) is.
int32_t showCursor(bool show);
bool isCursorShown();
// The rectangle (screen coordinates) the cursor is kept in; null releases it. getClipCursor writes the
// rectangle and answers true while one is set, false when the cursor is free. This host's pointer keeps
// both records and moves nothing: the X server's pointer is never hidden or confined by them.
bool clipCursor(const WindowRect* rect);
bool getClipCursor(WindowRect* rect);

// SPI_GETMOUSETRAILS writes the trail count (a uint32_t) to parameter; SPI_SETMOUSETRAILS sets it to
// uiParam. The pointer of this host draws no trails: the count is kept and nothing else changes. Other
// actions fail with ERROR_INVALID_PARAMETER.
bool systemParametersInfo(uint32_t action, uint32_t uiParam, void* parameter, uint32_t winIni);

} // namespace vireo::host
