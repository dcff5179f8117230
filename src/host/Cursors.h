#pragma once
// System cursors of the host's window system: the standard arrow, cursors made from a 32-bit colour image
// with its hot spot, the cursor that the application's windows show, and the system's cursor size.
//
// The headless window system keeps every made cursor's image, so tests can read what a caller made; on X11
// each made cursor also becomes a cursor of the X server (an ARGB cursor through the Render extension) and
// the current cursor is defined on every top-level window. A cursor outlives a close of the window system:
// its server counterpart is made again for the next one when it is set.

#include <cstddef>
#include <cstdint>

namespace vireo::host {

using CursorHandle = uintptr_t;

// loadCursor identifiers: the standard arrow.
inline constexpr uint32_t IDC_ARROW = 0x7F00;
// getSystemMetrics indices: the system cursor's width and height.
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
// The size of a system cursor here (both sides).
inline constexpr int32_t kSystemCursorSide = 32;
// The largest side of a made cursor.
inline constexpr int32_t kMaxCursorSide = 256;

// The shared cursor of a system identifier (only IDC_ARROW is known; 0 for others). It is never destroyed.
CursorHandle loadCursor(uint32_t identifier);
// SM_CXCURSOR and SM_CYCURSOR; 0 for any other index.
int32_t getSystemMetrics(int index);

// A cursor from width x height pixels of four bytes B, G, R, A whose rows run bottom-up (the first row is
// the cursor's bottom row), with its hot spot in cursor pixels from the top-left corner. 0, with a report,
// for a side below 1 or above kMaxCursorSide, null pixels or a hot spot outside the image.
CursorHandle createCursorFromPixels(const uint8_t* bgraBottomUp, int32_t width, int32_t height, int32_t hotX,
                                    int32_t hotY);
// False for 0, an unknown handle and a system cursor. Destroying the current cursor leaves none shown.
bool destroyCursor(CursorHandle cursor);
// Makes the cursor the one the application's windows show (0: none, the pointer is hidden over them) and
// returns the previous one. An unknown handle changes nothing and returns 0.
CursorHandle setCursor(CursorHandle cursor);
CursorHandle getCursor();

// What a made cursor holds, as it was made (pixels B, G, R, A bottom-up); false for an unknown handle or a
// system cursor.
struct CursorImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    const uint8_t* pixels = nullptr;
};
bool getCursorImage(CursorHandle cursor, CursorImage& out);
// The number of made cursors alive.
size_t getMadeCursorCount();

} // namespace vireo::host
