/*
 * Chooses the size and mode of the main window, puts the window there and, when the picture is
 * smaller than the window, sets up an off-screen framebuffer that is stretched onto it. applyMode
 * ties this together: it lists the modes, picks a size, moves the window through placeWindow,
 * stores the render size, and then lets applyDesktopOpenGLMode create or unbind the back buffer
 * from the stored sizes. Later steps read members that earlier ones wrote, so their order matters.
 * attachWindow has to come before any placing, and the OpenGL work is skipped without a current
 * context.
 */
#include "platform/WindowGeometry.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "host/DisplayModes.h"
#include "host/GlContext.h"
#include "host/Window.h"
#include "math/ModuleInterfaceSlots.h"
#include "platform/CommandLineOptions.h"
#include "platform/DisplayMonitors.h"
#include "platform/MainWindow.h"
#include "platform/RegistrySettings.h"
#include "resources/AntiAliasingFit.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "system/CrashFilter.h"
#include "system/ShellState.h"

#include <algorithm>
#include <cstdlib>

namespace vireo {

namespace {

constexpr uint32_t kGlTexture2D = 0x0DE1;
constexpr uint32_t kGlTextureBinding2D = 0x8069;
constexpr uint32_t kGlTextureMinFilter = 0x2801;
constexpr uint32_t kGlTextureMagFilter = 0x2800;
constexpr uint32_t kGlTextureWrapS = 0x2802;
constexpr uint32_t kGlTextureWrapT = 0x2803;
constexpr uint32_t kGlTextureBaseLevel = 0x813C;
constexpr uint32_t kGlTextureMaxLevel = 0x813D;
constexpr int32_t kGlClampToEdge = 0x812F;
constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr uint32_t kGlFramebuffer = 0x8D40;
constexpr uint32_t kGlRenderbuffer = 0x8D41;

// False without a device, so callers need no null check of their own.
bool geometryHasDesktopOpenGL() {
    const GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr && device->rendererType == kRendererOpenGL;
}

int32_t geometryCurrentAntiAliasing() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr ? level->antiAliasingSamples : 0;
}

// Landscape or square modes first, then by width, then by height.
bool geometryModeLess(const DisplayMode& a, const DisplayMode& b) {
    const bool aPortrait = a.height > a.width;
    const bool bPortrait = b.height > b.width;
    if (aPortrait != bPortrait) {
        return !aPortrait;
    }
    if (a.width != b.width) {
        return a.width < b.width;
    }
    return a.height < b.height;
}

// Centres an outer size on the rectangle: (rect size - size) / 2 + rect origin, truncated toward zero.
int32_t geometryCentre(int32_t rectSize, int32_t size, int32_t rectOrigin) {
    return (rectSize - size) / 2 + rectOrigin;
}

} // namespace

// Reads the setting on each call, so a change shows the next time applyWindowStyle runs. Without
// settings the window is not resizable.
uint32_t getMainWindowStyle() {
    const ApplicationSettings* settings = getApplicationSettings();
    return settings != nullptr && settings->resizableWindow != 0 ? kResizableWindowedStyle : kWindowedStyle;
}

void enableWindowFrameRendering(host::WindowHandle) {
    // The two window-manager calls that would read and set the frame's rendering attribute do not exist
    // here; the X window manager draws the frame.
}

// Tries four sources in turn: the current display mode, the size requested at start-up, the
// configured default and the desktop window. The requested size counts only when both of its
// numbers are positive.
void getScreenSizeForModes(int32_t& width, int32_t& height) {
    host::DisplayModeInfo current{};
    if (host::getCurrentDisplayMode(current)) {
        width = current.width;
        height = current.height;
        return;
    }
    if (g_shellState.requestedScreenWidth > 0 && g_shellState.requestedScreenHeight > 0) {
        width = g_shellState.requestedScreenWidth;
        height = g_shellState.requestedScreenHeight;
        return;
    }
    if (const ApplicationSettings* settings = getApplicationSettings()) {
        width = settings->defaultScreenWidth;
        height = settings->defaultScreenHeight;
        return;
    }
    host::WindowRect desktop{};
    host::getWindowRect(host::getDesktopWindow(), &desktop);
    width = desktop.right - desktop.left;
    height = desktop.bottom - desktop.top;
}

WindowGeometry::WindowGeometry() {
    host::WindowRect desktop{};
    host::getWindowRect(host::getDesktopWindow(), &desktop);
    // The origin comes from the monitor list when there is one, because a monitor left of or above
    // the primary one makes it negative. The size comes from the desktop window in either case.
    virtualX = getMonitorCount() > 0 ? getVirtualDesktopLeft() : desktop.left;
    virtualY = getMonitorCount() > 0 ? getVirtualDesktopTop() : desktop.top;
    virtualWidth = desktop.right - desktop.left;
    virtualHeight = desktop.bottom - desktop.top;
    readDesktopSettings();
}

WindowGeometry::~WindowGeometry() {
    // The buffer names mean something only to OpenGL, so they are deleted only while a device
    // exists and it is an OpenGL one.
    if (hasGraphicsDevice() && geometryHasDesktopOpenGL()) {
        releaseBackBuffer();
    }
}

void WindowGeometry::readDesktopSettings() {
    getScreenSizeForModes(desktopWidth, desktopHeight);
    host::DisplayModeInfo current{};
    // 0 when no current mode is known. chooseRefreshRate then measures distance from 0 and so
    // settles on the lowest rate that qualifies.
    desktopRefreshRate = host::getCurrentDisplayMode(current) ? current.refreshRate : 0;
}

// ---- display modes ----

void WindowGeometry::listModes() {
    // Without a device nothing is marked as listed, so a later call can still do the work. Once
    // listed, the modes are not read again.
    if (modesListed || !hasGraphicsDevice()) {
        return;
    }
    // No Direct3D 9 adapter exists on this system, so every device lists the system's modes.
    listSystemModes();
    // Sorting comes after the listing because findOrAddMode hands out positions in the unsorted
    // array. The sorted order is what applyMode walks down when a mode fails.
    sortModes();
    logPrintf("Desktop %d x %d at %d Hz; virtual screen %d x %d at %d, %d\n", desktopWidth, desktopHeight,
              desktopRefreshRate, virtualWidth, virtualHeight, virtualX, virtualY);
    modesListed = true;
}

void WindowGeometry::listSystemModes() {
    host::DisplayModeInfo system[kMaximumSystemModes];
    // The second limit keeps the loop inside the array even if the list reports more modes than
    // fit.
    const int32_t count = std::min(host::listDisplayModes(system, kMaximumSystemModes), kMaximumSystemModes);
    for (int32_t i = 0; i < count; ++i) {
        const host::DisplayModeInfo& mode = system[i];
        // Too small, too shallow or untestable modes are dropped before they can create an entry,
        // so a size with no usable variant does not appear at all.
        if (mode.width < kMinimumModeWidth || mode.height < kMinimumModeHeight ||
            mode.bitsPerPixel < kMinimumModeBitsPerPixel ||
            !host::testDisplayMode(mode.width, mode.height, mode.refreshRate)) {
            continue;
        }
        const int32_t index = findOrAddMode(mode.width, mode.height);
        if (index >= 0) {
            // The system reports one size several times, once per rate and depth; these become
            // variants of one entry. A rate of 1 is stored as 0, which modeSwitchTestPasses
            // accepts as any rate when it checks against the list.
            modes[static_cast<size_t>(index)].variants.pushBack(
                DisplayModeVariant{mode.refreshRate == 1 ? 0 : mode.refreshRate, mode.bitsPerPixel});
        }
    }
    // Guarantees at least one mode after listing, so nearestModeIndex has something to return.
    // This entry goes in without the aspect ratio check in findOrAddMode.
    if (modes.empty()) {
        // The screen's own mode (headless: the size the program's window is configured to).
        int32_t width = 0;
        int32_t height = 0;
        getScreenSizeForModes(width, height);
        DisplayMode& mode = modes.emplaceBack();
        mode.width = width;
        mode.height = height;
        mode.variants.pushBack(DisplayModeVariant{0, 32});
    }
    readDesktopSettings();
}

void WindowGeometry::sortModes() {
    std::sort(modes.begin(), modes.end(), geometryModeLess);
}

// Gives the index of the entry with this size, adding one if needed, or -1 when the settings
// forbid its aspect ratio. An entry already present is returned without asking the settings again,
// and without settings every ratio is allowed.
int32_t WindowGeometry::findOrAddMode(int32_t width, int32_t height) {
    for (size_t i = 0; i < modes.size(); ++i) {
        if (modes[i].width == width && modes[i].height == height) {
            return static_cast<int32_t>(i);
        }
    }
    const ApplicationSettings* settings = getApplicationSettings();
    if (settings != nullptr && !settings->isAspectRatioAllowed(width, height)) {
        return -1;
    }
    DisplayMode& mode = modes.emplaceBack();
    mode.width = width;
    mode.height = height;
    return static_cast<int32_t>(modes.size() - 1);
}

// Picks the offered rate nearest to the wanted one; 0 asks for the desktop's rate, and an index
// outside the list gives 0. With variants 60 Hz at 32 bits and 75 Hz at 32 and 16 bits, a wish for
// 60 yields 75, because 60 is not offered at 16 bits.
int32_t WindowGeometry::chooseRefreshRate(int32_t modeIndex, int32_t wanted) const {
    if (modeIndex < 0 || modeIndex >= static_cast<int32_t>(modes.size())) {
        return 0;
    }
    const DisplayMode& mode = modes[static_cast<size_t>(modeIndex)];
    if (wanted == 0) {
        wanted = desktopRefreshRate;
    }
    // A rate is a candidate when it is offered with every colour depth of the mode.
    auto offeredWith = [&](int32_t rate, int32_t bits) {
        return std::any_of(mode.variants.begin(), mode.variants.end(), [&](const DisplayModeVariant& v) {
            return v.refreshRate == rate && v.bitsPerPixel == bits;
        });
    };
    int32_t best = 0;
    // -1 marks that no candidate has been accepted yet, since a real distance is never negative.
    int32_t bestDistance = -1;
    for (const DisplayModeVariant& candidate : mode.variants) {
        const bool everyDepth =
            std::all_of(mode.variants.begin(), mode.variants.end(), [&](const DisplayModeVariant& v) {
                return offeredWith(candidate.refreshRate, v.bitsPerPixel);
            });
        if (!everyDepth) {
            continue;
        }
        const int32_t distance = std::abs(wanted - candidate.refreshRate);
        // Of two equally distant rates the lower wins: for 60, a choice of 50 or 70 gives 50.
        if (bestDistance < 0 || distance < bestDistance ||
            (distance == bestDistance && candidate.refreshRate < best)) {
            best = candidate.refreshRate;
            bestDistance = distance;
        }
    }
    return best;
}

// Scores each mode by the sum of its width and height differences, raised for unsuitable modes,
// and returns the lowest score. Ties keep the earlier mode in sorted order; an empty list gives
// -1.
int32_t WindowGeometry::nearestModeIndex(int32_t width, int32_t height, bool fullScreenWanted) const {
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < modes.size(); ++i) {
        const DisplayMode& mode = modes[i];
        int64_t distance = std::abs(width - mode.width) + std::abs(height - mode.height);
        if (fullScreenWanted) {
            // A mode larger than the desktop is only made less attractive, not excluded. Since the
            // penalty is a factor, an exact match keeps its score of 0.
            if (!(mode.width <= desktopWidth && mode.height <= desktopHeight)) {
                distance *= 8;
            }
        } else if (!(mode.width < desktopWidth && mode.height < desktopHeight)) {
            // A window should be strictly smaller than the desktop in both directions. Asking for
            // 1920 x 1080 on such a desktop scores that mode 1048576, while 1280 x 720 scores 640
            // + 360 = 1000 and wins.
            distance += 0x100000;
        }
        // Applied after the other penalties, so a portrait mode multiplies those as well.
        if (mode.width < mode.height) {
            distance *= 16;
        }
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// Appends to out without clearing it. Before a graphics device exists listModes does nothing, and
// no size is added.
void WindowGeometry::getModeSizes(DynamicArray<ModeSize>& out) {
    listModes();
    for (const DisplayMode& mode : modes) {
        out.pushBack(ModeSize{mode.width, mode.height});
    }
}

MonitorRect WindowGeometry::targetMonitorRect() const {
    int32_t number = getSettingInt(kChosenMonitorSettingKey, -1);
    // A negative setting means no choice was made, so the primary monitor is used.
    if (number < 0) {
        number = getPrimaryMonitorIndex();
    }
    const int32_t count = getMonitorCount();
    // A stored number can outlive the monitor it named; it is pulled back to the last one present.
    // The inner max keeps the upper bound at 0 when there are no monitors, as clamp requires
    // bounds in order.
    number = std::clamp(number, 0, std::max(count - 1, 0));
    if (const MonitorEntry* entry = getMonitorEntry(number)) {
        return MonitorRect{entry->left, entry->top, entry->width, entry->height};
    }
    // No monitor list (it is built by the core start-up): the desktop.
    return MonitorRect{0, 0, desktopWidth, desktopHeight};
}

// ---- placement ----

void WindowGeometry::attachWindow(host::WindowHandle newWindow) {
    // The render size starts as the client size the window already has, which gives placeWindow
    // and resizeWindow a value to compare their first request with.
    window = newWindow;
    host::WindowRect client{};
    host::getClientRect(newWindow, &client);
    renderWidth = client.right - client.left;
    renderHeight = client.bottom - client.top;
}

void WindowGeometry::setRenderSize(int32_t width, int32_t height) {
    renderWidth = width;
    renderHeight = height;
    // In full screen the viewport may be letterboxed inside the monitor, so it is left as
    // applyMode computed it.
    if (!fullScreen) {
        viewportX = 0;
        viewportY = 0;
        viewportWidth = width;
        viewportHeight = height;
    }
}

void WindowGeometry::applyWindowStyle(bool fullScreenStyle) {
    // A window embedded in a parent keeps the style it was given.
    if (host::getParent(window) != 0) {
        return;
    }
    // Starts from the present style so that unrelated bits survive. The windowed and popup bits
    // are then exchanged: whichever set is added, the other is removed.
    uint32_t style =
        static_cast<uint32_t>(host::getWindowLongPtr(window, host::GWL_STYLE)) & kStyleWithoutSizingFrame;
    // The borderless option gives a window the popup style even when it is not full screen.
    if (!fullScreenStyle && !getStartupOptions().borderlessWindow) {
        style = (style & ~kPopupStyle) | getMainWindowStyle();
    } else {
        style = (style & ~getMainWindowStyle()) | kPopupStyle;
    }
    host::setWindowLongPtr(window, host::GWL_STYLE, static_cast<intptr_t>(style));
}

void WindowGeometry::positionWindow(int32_t width, int32_t height, bool fullScreenPlace, bool exclusive) {
    // Exclusive mode measures from the desktop at the origin; otherwise the chosen monitor is the
    // frame of reference.
    const MonitorRect monitor =
        exclusive ? MonitorRect{0, 0, desktopWidth, desktopHeight} : targetMonitorRect();
    int32_t clientWidth = width;
    int32_t clientHeight = height;
    // Non-exclusive full screen covers the whole monitor whatever size was passed in; the smaller
    // picture is handled by letterbox and the back buffer.
    if (fullScreenPlace && !exclusive) {
        clientWidth = monitor.width;
        clientHeight = monitor.height;
    }
    // Windows here have no frame of their own: the outer size is the client size.
    const int32_t outerWidth = clientWidth;
    const int32_t outerHeight = clientHeight;
    int32_t left = 0;
    int32_t top = 0;
    // A 1280 x 720 window on a 1920 x 1080 monitor whose left edge is at 1920 gets left = 320 +
    // 1920 = 2240 and a top offset of 180. A window too large for the monitor is centred on the
    // virtual screen instead, so it can spread over several monitors.
    if (fullScreenPlace || (outerWidth <= monitor.width && outerHeight <= monitor.height)) {
        left = geometryCentre(monitor.width, outerWidth, monitor.left);
        top = geometryCentre(monitor.height, outerHeight, monitor.top);
    } else {
        left = geometryCentre(virtualWidth, outerWidth, virtualX);
        top = geometryCentre(virtualHeight, outerHeight, virtualY);
    }
    // A minimised window is restored first, so that the new place applies to a visible window.
    if (fullScreenPlace && host::isIconic(window)) {
        host::showWindow(window, host::SW_SHOWNORMAL);
    }
    host::setWindowPos(window, fullScreenPlace ? host::HWND_TOP : host::HWND_NOTOPMOST, left, top, outerWidth,
                       outerHeight, kPlaceWindowFlags);
}

void WindowGeometry::placeWindow(bool oldFullScreen, bool fullScreenPlace, bool exclusive, int32_t width,
                                 int32_t height, uint32_t what) {
    // Compares with the render size of the previous state, so applyMode has to call this before it
    // stores the new one. Nothing happens when neither the screen state nor the size changes.
    if (oldFullScreen == fullScreenPlace && width == renderWidth && height == renderHeight) {
        return;
    }
    if (!fullScreenPlace) {
        width = std::min(width, virtualWidth);
        height = std::min(height, virtualHeight);
    }
    // The style goes first, so the window already has its new frame bits when positionWindow sets
    // its place.
    if ((what & kPlaceWindowStyle) != 0) {
        applyWindowStyle(fullScreenPlace);
    }
    if ((what & kPlaceWindowPosition) != 0) {
        // Full screen moves the window only when its own position bit is set as well. A windowed
        // size is left alone while isResizingFromWindow() holds, since the window already has the
        // size being reported.
        if ((fullScreenPlace && (what & kPlaceWindowFullScreenPosition) != 0) ||
            (!fullScreenPlace && !isResizingFromWindow())) {
            positionWindow(width, height, fullScreenPlace, exclusive);
        }
        if (!fullScreenPlace) {
            enableWindowFrameRendering(window);
        }
    }
    host::setForegroundWindow(window);
}

bool WindowGeometry::resizeWindow(int32_t width, int32_t height) {
    if (width != renderWidth || height != renderHeight) {
        const int32_t limitedWidth = std::min(width, virtualWidth);
        const int32_t limitedHeight = std::min(height, virtualHeight);
        applyWindowStyle(false);
        // During a resize that came from the window itself, moving it again would pull it back to
        // the centre.
        if (!isResizingFromWindow()) {
            const MonitorRect monitor = targetMonitorRect();
            const bool fits = limitedWidth <= monitor.width && limitedHeight <= monitor.height;
            const int32_t left = fits ? geometryCentre(monitor.width, limitedWidth, monitor.left)
                                      : geometryCentre(virtualWidth, limitedWidth, virtualX);
            const int32_t top = fits ? geometryCentre(monitor.height, limitedHeight, monitor.top)
                                     : geometryCentre(virtualHeight, limitedHeight, virtualY);
            host::setWindowPos(window, host::HWND_NOTOPMOST, left, top, limitedWidth, limitedHeight,
                               kPlaceWindowFlags);
            enableWindowFrameRendering(window);
        }
        host::setForegroundWindow(window);
    }
    // Stored last, because the test at the top needs the old size to notice a change.
    renderWidth = width;
    renderHeight = height;
    return true;
}

// An index outside the list fails, which covers the -1 that nearestModeIndex gives for an empty
// list.
bool WindowGeometry::modeSwitchTestPasses(int32_t modeIndex, int32_t refreshRate) const {
    if (modeIndex < 0 || modeIndex >= static_cast<int32_t>(modes.size())) {
        return false;
    }
    const DisplayMode& mode = modes[static_cast<size_t>(modeIndex)];
    // With X11 the host is asked about the exact size and rate; for other window systems the
    // answer comes from the variants already listed.
    if (host::getWindowSystemKind() == host::WindowSystemKind::X11) {
        return host::testDisplayMode(mode.width, mode.height, refreshRate);
    }
    // Headless the listed modes are the screen's: a listed mode with that rate (or any rate) passes.
    return refreshRate == 0 ||
           std::any_of(mode.variants.begin(), mode.variants.end(),
                       [&](const DisplayModeVariant& v) { return v.refreshRate == refreshRate; });
}

// Reports whether the mode passes the test, and prepares the render target either way. It reads
// the window and render sizes from the members, so applyMode must have stored them first.
bool WindowGeometry::applyDesktopOpenGLMode(int32_t modeIndex, int32_t refreshRate, bool fullScreenState,
                                            int32_t width, int32_t height) {
    const int32_t rate = chooseRefreshRate(modeIndex, refreshRate);
    const bool passed = modeSwitchTestPasses(modeIndex, rate);
    if (passed) {
        width = modes[static_cast<size_t>(modeIndex)].width;
        height = modes[static_cast<size_t>(modeIndex)].height;
    }
    // A 1280 x 720 picture in a 1920 x 1080 full screen window is drawn into a 1280 x 720 back
    // buffer, which presentBackBuffer stretches. When the sizes agree, or in a window, drawing
    // goes straight to framebuffer 0.
    if (fullScreenState && (windowWidth > renderWidth || windowHeight > renderHeight)) {
        createBackBuffer(renderWidth, renderHeight);
    } else {
        unbindBackBuffer();
    }
    (void)width;
    (void)height;
    return passed;
}

bool WindowGeometry::applyMode(int32_t kind, int32_t width, int32_t height, bool fullScreenWanted,
                               bool exclusive, bool exclusiveSettingWanted, int32_t refreshRate,
                               int32_t surfaceValues[4], float* surfaceScale) {
    (void)surfaceValues;
    (void)surfaceScale;
    listModes();
    const MonitorRect monitor = targetMonitorRect();
    // Taken before the loop, since each attempt overwrites fullScreen.
    const bool oldFullScreen = fullScreen;
    const int32_t firstChoice =
        exclusive || kind == kModeKindDesktopOpenGL ? nearestModeIndex(width, height, fullScreenWanted) : 0;
    int32_t modeIndex = firstChoice;
    const int32_t askedWidth = width;
    const int32_t askedHeight = height;
    // Each failed attempt either steps to a lower mode or clears one of the two wishes, so the
    // loop ends. Starting at mode 2 in full screen with the exclusive setting, the order is 2, 1,
    // 0, then 2, 1, 0 without the setting, then once as a window: seven attempts before it gives
    // up.
    for (;;) {
        // Every attempt starts again from the size asked for, not from the one the last attempt
        // cut down.
        int32_t modeWidth = askedWidth;
        int32_t modeHeight = askedHeight;
        int32_t rate = 0;
        if (exclusive && modeIndex >= 0 && modeIndex < static_cast<int32_t>(modes.size())) {
            modeWidth = modes[static_cast<size_t>(modeIndex)].width;
            modeHeight = modes[static_cast<size_t>(modeIndex)].height;
            rate = chooseRefreshRate(modeIndex, refreshRate);
        } else if (!exclusive) {
            // The size is capped per axis: full screen by the target monitor, a window by the
            // whole virtual screen. Exclusive mode takes the listed mode's size instead.
            modeWidth = std::min(askedWidth, fullScreenWanted ? monitor.width : virtualWidth);
            modeHeight = std::min(askedHeight, fullScreenWanted ? monitor.height : virtualHeight);
        }
        windowWidth = modeWidth;
        windowHeight = modeHeight;
        viewportX = 0;
        viewportY = 0;
        viewportWidth = modeWidth;
        viewportHeight = modeHeight;
        scaleX = 1.0f;
        scaleY = 1.0f;
        // Exclusive mode changes the screen itself to the picture's size, so only shared full
        // screen needs bars. This must precede placeWindow, because it replaces the window size
        // with the monitor's.
        if (fullScreenWanted && !exclusive) {
            letterbox(modeWidth, modeHeight, monitor);
        }
        placeWindow(oldFullScreen, fullScreenWanted, exclusive, windowWidth, windowHeight, kPlaceWindowAll);
        exclusiveSetting = exclusiveSettingWanted;
        renderWidth = modeWidth;
        renderHeight = modeHeight;
        fullScreen = fullScreenWanted;

        bool succeeded = false;
        if (kind == kModeKindDesktopOpenGL) {
            succeeded =
                applyDesktopOpenGLMode(modeIndex, refreshRate, fullScreenWanted, modeWidth, modeHeight);
        }
        (void)rate;
        if (succeeded) {
            return true;
        }
        addStartupError("The screen mode %d x %d could not be set.", modeWidth, modeHeight);
        // The decrement happens only in full screen, where it tries the next lower mode in sorted
        // order; a failed window attempt goes on to the checks below.
        if (fullScreenWanted && --modeIndex >= 0) {
            continue;
        }
        if (exclusiveSettingWanted) {
            exclusiveSettingWanted = false;
            modeIndex = firstChoice;
            continue;
        }
        if (fullScreenWanted) {
            fullScreenWanted = false;
            modeIndex = firstChoice;
            continue;
        }
        addStartupError("No screen mode could be set.");
        return false;
    }
}

// Fits a picture of the given size into the monitor without distorting it, leaving equal bars on
// two sides. All four sizes must be positive, as they end up as divisors.
void WindowGeometry::letterbox(int32_t width, int32_t height, const MonitorRect& monitor) {
    windowWidth = monitor.width;
    windowHeight = monitor.height;
    viewportX = 0;
    viewportY = 0;
    viewportWidth = monitor.width;
    viewportHeight = monitor.height;
    // k compares the monitor's shape with the picture's. For 1280 x 720 on 1920 x 1200 it is 1.6 /
    // 1.778 = 0.9, so the picture gets about 1200 * 0.9 = 1080 rows and bars above and below. On
    // 2560 x 1080 it is 1.333, giving about 1920 columns and bars at the sides.
    const float k = (static_cast<float>(monitor.width) / static_cast<float>(monitor.height)) /
                    (static_cast<float>(width) / static_cast<float>(height));
    if (k < 1.0f) {
        const int32_t pictureHeight =
            static_cast<int32_t>(static_cast<float>(monitor.height) * k + kViewportRoundingAddend);
        const int32_t margin = (monitor.height - pictureHeight) / 2;
        viewportY += margin;
        // Taking off the margin twice keeps the bars equal. If the leftover is odd, the viewport
        // ends up one pixel larger than the computed picture: 1200 - 1079 = 121 gives margins of
        // 60 and a height of 1080.
        viewportHeight -= 2 * margin;
    } else if (k > 1.0f) {
        const int32_t pictureWidth =
            static_cast<int32_t>(static_cast<float>(monitor.width) / k + kViewportRoundingAddend);
        const int32_t margin = (monitor.width - pictureWidth) / 2;
        viewportX += margin;
        viewportWidth -= 2 * margin;
    }
    // Render pixels per viewport pixel: 1280 over a 1920 wide viewport gives 0.667. It needs the
    // final viewport, after the bars are taken off.
    scaleX = static_cast<float>(width) / static_cast<float>(viewportWidth);
    scaleY = static_cast<float>(height) / static_cast<float>(viewportHeight);
}

// ---- the OpenGL off-screen back buffer ----

void WindowGeometry::createBackBuffer(int32_t width, int32_t height) {
    // Old objects go first, because the names below are overwritten and could not be deleted
    // afterwards.
    releaseBackBuffer();
    const GlFunctionTable& gl = getGlFunctionTable();
    if (gl.genFramebuffers == nullptr || gl.genTextures == nullptr || gl.genRenderbuffers == nullptr ||
        host::getCurrentGlRenderingContext() == 0) {
        return;
    }
    // The back buffer is single-sampled whatever the quality level asks.
    (void)std::min(fitAntiAliasingToVideoMemory(width, height, 4, 4, 1, geometryCurrentAntiAliasing()), 1);
    const uint32_t colourFormat = getActiveColorSpace() == 1 ? kGlFormatSrgb8Alpha8 : kGlFormatRgba8;

    gl.genRenderbuffers(1, &depthBuffer.name);
    // kind tells releaseBackBuffer how to delete the name: 1 is a renderbuffer, 0 a texture.
    depthBuffer.kind = 1;
    gl.bindRenderbuffer(kGlRenderbuffer, depthBuffer.name);
    gl.renderbufferStorage(kGlRenderbuffer, kGlFormatDepth24, width, height);

    // The texture binding is saved here and restored after the set-up, so the caller's bound
    // texture stays in place.
    int32_t previousTexture = 0;
    gl.getIntegerv(kGlTextureBinding2D, &previousTexture);
    gl.genTextures(1, &colourBuffer.name);
    colourBuffer.kind = 0;
    gl.bindTexture(kGlTexture2D, colourBuffer.name);
    // Only level 0 gets storage, so the level range is limited to it.
    gl.texParameteri(kGlTexture2D, kGlTextureBaseLevel, 0);
    gl.texParameteri(kGlTexture2D, kGlTextureMaxLevel, 0);
    gl.texParameteri(kGlTexture2D, kGlTextureWrapS, kGlClampToEdge);
    gl.texParameteri(kGlTexture2D, kGlTextureWrapT, kGlClampToEdge);
    gl.texParameteri(kGlTexture2D, kGlTextureMinFilter, static_cast<int32_t>(kGlLinear));
    gl.texParameteri(kGlTexture2D, kGlTextureMagFilter, static_cast<int32_t>(kGlLinear));
    // The null pointer allocates storage without filling it; the contents are undefined until
    // something is drawn or cleared.
    gl.texImage2D(kGlTexture2D, 0, static_cast<int32_t>(colourFormat), width, height, 0, kGlRgba,
                  kGlUnsignedByte, nullptr);
    gl.bindTexture(kGlTexture2D, static_cast<uint32_t>(previousTexture));

    gl.genFramebuffers(1, &backBuffer);
    gl.bindFramebuffer(kGlFramebuffer, backBuffer);
    gl.framebufferTexture2D(kGlFramebuffer, kGlColorAttachment0, kGlTexture2D, colourBuffer.name, 0);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlDepthAttachment, kGlRenderbuffer, depthBuffer.name);
    // Publishes the framebuffer for code that asks for the back buffer through the global, as
    // presentBackBuffer does. It is also left bound, so drawing that follows lands in it.
    setGlBackBufferFramebuffer(backBuffer);
    backBufferActive = true;
}

// Stretches the back buffer over the window with linear filtering, by copying from it into
// framebuffer 0. Without a published back buffer, as after unbindBackBuffer, there is nothing to
// copy and it returns.
void WindowGeometry::presentBackBuffer() {
    const GlFunctionTable& gl = getGlFunctionTable();
    if (getGlBackBufferFramebuffer() == 0 || gl.blitFramebuffer == nullptr ||
        host::getCurrentGlRenderingContext() == 0) {
        return;
    }
    gl.bindFramebuffer(kGlReadFramebuffer, getGlBackBufferFramebuffer());
    gl.bindFramebuffer(kGlDrawFramebuffer, 0);
    gl.blitFramebuffer(0, 0, renderWidth, renderHeight, 0, 0, windowWidth, windowHeight, kGlColorBufferBit,
                       kGlLinear);
}

void WindowGeometry::releaseBackBuffer() {
    const GlFunctionTable& gl = getGlFunctionTable();
    // Without a current context the names are kept rather than zeroed, so a later call with a
    // context can still delete them.
    if (gl.bindFramebuffer == nullptr || host::getCurrentGlRenderingContext() == 0 ||
        (backBuffer == 0 && colourBuffer.name == 0 && depthBuffer.name == 0)) {
        return;
    }
    // Framebuffer 0 is bound before the deletions, so the objects are no longer attached to the
    // framebuffer in use.
    gl.bindFramebuffer(kGlFramebuffer, 0);
    if (colourBuffer.name != 0) {
        if (colourBuffer.kind == 1) {
            gl.deleteRenderbuffers(1, &colourBuffer.name);
        } else {
            gl.deleteTextures(1, &colourBuffer.name);
        }
    }
    if (depthBuffer.name != 0) {
        gl.deleteRenderbuffers(1, &depthBuffer.name);
    }
    if (backBuffer != 0) {
        gl.deleteFramebuffers(1, &backBuffer);
    }
    // The global is cleared only if it still names this framebuffer; one published by other code
    // is left alone.
    if (getGlBackBufferFramebuffer() == backBuffer) {
        setGlBackBufferFramebuffer(0);
    }
    backBuffer = 0;
    colourBuffer.name = 0;
    depthBuffer.name = 0;
    backBufferActive = false;
}

// Sends drawing back to the window but keeps the objects. They are deleted by the next
// createBackBuffer or by the destructor, both through releaseBackBuffer. The global is cleared
// even without a context.
void WindowGeometry::unbindBackBuffer() {
    backBufferActive = false;
    setGlBackBufferFramebuffer(0);
    const GlFunctionTable& gl = getGlFunctionTable();
    if (gl.bindFramebuffer != nullptr && host::getCurrentGlRenderingContext() != 0) {
        gl.bindFramebuffer(kGlFramebuffer, 0);
    }
}

} // namespace vireo
