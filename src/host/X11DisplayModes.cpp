#include "host/DisplayModes.h"

#include "host/Window.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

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
    if (sizes == nullptr || sizeCount <= 0) {
        visit(DisplayModeInfo{DisplayWidth(display, screen), DisplayHeight(display, screen), 0, depth});
        return true;
    }
    for (int i = 0; i < sizeCount; ++i) {
        int rateCount = 0;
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
        found = found || (mode.width == width && mode.height == height &&
                          (refreshRate == 0 || mode.refreshRate == refreshRate));
    });
    return found;
}

} // namespace vireo::host
