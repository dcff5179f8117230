#pragma once
// The display modes the screen offers: on the X11 window system the sizes and refresh rates the server's
// RandR extension lists for the screen (only the screen's own size where the server has no RandR), with
// the screen's colour depth; headless there are none (the caller knows the size it stands in for).
// Changing the mode is only ever tested here: full screen is a window that covers the screen.

#include <cstdint>

namespace vireo::host {

struct DisplayModeInfo {
    int32_t width;
    int32_t height;
    int32_t refreshRate; // 0: the server names none
    int32_t bitsPerPixel;
};

// Writes at most capacity modes; the number of modes there are (0 headless).
int32_t listDisplayModes(DisplayModeInfo* out, int32_t capacity);
// The screen's current mode; false headless.
bool getCurrentDisplayMode(DisplayModeInfo& out);
// Whether the screen could be switched to the size and rate (rate 0: any): true for a listed mode.
bool testDisplayMode(int32_t width, int32_t height, int32_t refreshRate);

// The screen's logical pixels per inch, whole: the desktop's Xft.dpi resource when it sets one, else the
// screen's width in pixels over its width in millimetres; false headless or when the server knows no size.
bool getScreenDpi(float& out);

} // namespace vireo::host
