/*
 * Answers questions about the X11 screen: which modes it offers, which one is current, and how
 * many dots per inch it has. Each public function borrows the display from the window system and
 * reports false or a count of 0 when the system is not X11 or has no display. Listing and testing
 * share one visitor over the RandR sizes and rates, so both see the same modes. A refresh rate of
 * 0 stands for a rate that is not known. The DPI comes from the desktop's resource string first
 * and from the physical screen width otherwise.
 */
#include "host/DisplayModes.h"

#include "host/Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vireo::host {

namespace {

// Calls visit(mode) for each mode of the screen; false when there is no X display.
template <typename Visit> bool displayModesVisit(Visit visit) {
    Display* display =
        getWindowSystemKind() == WindowSystemKind::X11 ? static_cast<Display*>(getNativeDisplay()) : nullptr;
    if (display == nullptr) {
        return false;
    }
    const int screen = DefaultScreen(display);
    const int32_t depth = DefaultDepth(display, screen);
    int eventBase = 0;
    int errorBase = 0;
    int sizeCount = 0;
    XRRScreenSize* sizes = nullptr;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        sizes = XRRSizes(display, screen, &sizeCount);
    }
    // Without RandR, or when it lists no sizes, the screen's own size is visited as the single
    // mode, so a display yields at least one.
    if (sizes == nullptr || sizeCount <= 0) {
        visit(DisplayModeInfo{DisplayWidth(display, screen), DisplayHeight(display, screen), 0, depth});
        return true;
    }
    for (int i = 0; i < sizeCount; ++i) {
        int rateCount = 0;
        // Xlib owns both the size and the rate arrays, so neither is freed here.
        const short* rates = XRRRates(display, screen, i, &rateCount);
        if (rates == nullptr || rateCount <= 0) {
            visit(DisplayModeInfo{sizes[i].width, sizes[i].height, 0, depth});
            continue;
        }
        for (int r = 0; r < rateCount; ++r) {
            visit(DisplayModeInfo{sizes[i].width, sizes[i].height, rates[r], depth});
        }
    }
    return true;
}

} // namespace

// Returns the total number of modes even when it exceeds capacity: with 10 modes and room for 4,
// the first 4 are written and 10 is returned. A null out only counts, so a caller can size its
// buffer first.
int32_t listDisplayModes(DisplayModeInfo* out, int32_t capacity) {
    int32_t count = 0;
    displayModesVisit([&](const DisplayModeInfo& mode) {
        if (out != nullptr && count < capacity) {
            out[count] = mode;
        }
        ++count;
    });
    return count;
}

bool getCurrentDisplayMode(DisplayModeInfo& out) {
    Display* display =
        getWindowSystemKind() == WindowSystemKind::X11 ? static_cast<Display*>(getNativeDisplay()) : nullptr;
    if (display == nullptr) {
        return false;
    }
    const int screen = DefaultScreen(display);
    // The rate stays 0 unless RandR supplies one below.
    out = DisplayModeInfo{DisplayWidth(display, screen), DisplayHeight(display, screen), 0,
                          DefaultDepth(display, screen)};
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        if (XRRScreenConfiguration* configuration = XRRGetScreenInfo(display, RootWindow(display, screen))) {
            out.refreshRate = XRRConfigCurrentRate(configuration);
            XRRFreeScreenConfigInfo(configuration);
        }
    }
    return true;
}

bool testDisplayMode(int32_t width, int32_t height, int32_t refreshRate) {
    bool found = false;
    displayModesVisit([&](const DisplayModeInfo& mode) {
        // The visit cannot stop early, so an earlier match is carried along. A requested rate of 0
        // accepts any rate, while a nonzero one does not match a mode listed with rate 0.
        found = found || (mode.width == width && mode.height == height &&
                          (refreshRate == 0 || mode.refreshRate == refreshRate));
    });
    return found;
}

namespace {

// The value of the Xft.dpi line of the root window's resource string as it stands now (the desktop may
// change it while the program runs); 0 when there is none.
double screenDpiFromResources(Display* display) {
    const Atom resourceManager = XInternAtom(display, "RESOURCE_MANAGER", True);
    if (resourceManager == None) {
        return 0.0;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 262144 bytes are read.
    if (XGetWindowProperty(display, DefaultRootWindow(display), resourceManager, 0, 1 << 16, False, XA_STRING,
                           &type, &format, &count, &remaining, &data) != Success ||
        data == nullptr) {
        return 0.0;
    }
    double dpi = 0.0;
    if (type == XA_STRING && format == 8) {
        const char* text = reinterpret_cast<const char*>(data);
        const char* end = text + count;
        static constexpr char kKey[] = "Xft.dpi:";
        for (const char* line = text; line < end;) {
            const char* lineEnd =
                static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
            if (lineEnd == nullptr) {
                lineEnd = end;
            }
            const size_t keyLength = sizeof(kKey) - 1;
            // The key must start the line and have at least one character after it. The scan goes
            // on after a match, so the last usable line wins.
            if (static_cast<size_t>(lineEnd - line) > keyLength && std::memcmp(line, kKey, keyLength) == 0) {
                // strtod stops at the line's end: the property ends in a zero byte that Xlib adds.
                const double value = std::strtod(line + keyLength, nullptr);
                // Unparsable text gives 0 and is dropped here, as are infinities and NaN.
                if (value > 0.0 && value < 10000.0) {
                    dpi = value;
                }
            }
            line = lineEnd + 1;
        }
    }
    XFree(data);
    return dpi;
}

} // namespace

bool getScreenDpi(float& out) {
    Display* display =
        getWindowSystemKind() == WindowSystemKind::X11 ? static_cast<Display*>(getNativeDisplay()) : nullptr;
    if (display == nullptr) {
        return false;
    }
    if (const double dpi = screenDpiFromResources(display); dpi > 0.0) {
        out = static_cast<float>(std::lround(dpi));
        return true;
    }
    const int screen = DefaultScreen(display);
    const int widthMillimetres = DisplayWidthMM(display, screen);
    if (widthMillimetres <= 0) {
        return false;
    }
    // Dots per inch from the width alone, at 25.4 mm to the inch: 1920 pixels over 508 mm give 96.
    out = static_cast<float>(std::lround(DisplayWidth(display, screen) * 25.4 / widthMillimetres));
    return true;
}

} // namespace vireo::host
