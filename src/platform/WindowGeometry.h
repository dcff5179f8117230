#pragma once
// WindowGeometry: the part of the platform screen manager that knows the screen and puts the main window
// on it.
//
// - Display modes: the distinct full-screen sizes the player may choose, each with the refresh rates and
//   colour depths offered for it, filtered by a minimum size and the project's allowed aspect ratios and
//   sorted (landscape first, then by width and height); built once, on first use, from the X server's
//   modes (host/DisplayModes.h), or the one screen size (headless: the configured window size). It also
//   chooses the refresh rate for a mode, the mode nearest a requested size and the monitor to use.
// - Placement and mode switch: the window style, the window's size and place on the chosen monitor, the
//   render size, and the letterboxed viewport and scale used when the picture is stretched to a window that
//   covers the monitor; for desktop OpenGL an off-screen back buffer drawn at the render size and copied
//   scaled into the window. The display mode itself is never changed here: full screen is a borderless
//   window covering the monitor.

#include "core/containers/DynamicArray.h"
#include "host/WindowMessages.h"
#include "platform/MainWindow.h"

#include <cstdint>

namespace vireo {

struct DisplayModeVariant {
    int32_t refreshRate; // 0: the system's default rate
    int32_t bitsPerPixel;
};

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    DynamicArray<DisplayModeVariant> variants;
};

struct ModeSize {
    int32_t width;
    int32_t height;
};

struct MonitorRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// A listed mode is at least this large.
inline constexpr int32_t kMinimumModeWidth = 512;
inline constexpr int32_t kMinimumModeHeight = 384;
inline constexpr int32_t kMinimumModeBitsPerPixel = 15;
// The most modes the system list is read for.
inline constexpr int32_t kMaximumSystemModes = 512;
// The settings key of the chosen monitor (the settings dialog stores it too).
inline constexpr const char* kChosenMonitorSettingKey = "ChosenScreenNumber";
// Window styles (the windowed ones are the main window's, MainWindow.h): the pop-up style of full screen and
// borderless windows, and the clean-up mask of the sizing frame and maximise box.
inline constexpr uint32_t kPopupStyle = 0x80000000;
inline constexpr uint32_t kStyleWithoutSizingFrame = 0xFFFAFFFF;
// placeWindow's what bits.
inline constexpr uint32_t kPlaceWindowPosition = 0x1;
inline constexpr uint32_t kPlaceWindowFullScreenPosition = 0x2;
inline constexpr uint32_t kPlaceWindowStyle = 0x4;
inline constexpr uint32_t kPlaceWindowAll = 0x7;
// Window moves: do not copy bits, show, do not activate.
inline constexpr uint32_t kPlaceWindowFlags = 0x150;
// Added before a letterboxed size is truncated.
inline constexpr float kViewportRoundingAddend = 0.5f;
// applyMode's kinds.
inline constexpr int32_t kModeKindDesktopOpenGL = 0;
inline constexpr int32_t kModeKindDirect3D9 = 1;
inline constexpr int32_t kModeKindDirect3D11 = 2;
// The OpenGL names the off-screen back buffer uses.
inline constexpr uint32_t kGlFormatSrgb8Alpha8 = 0x8C43;
inline constexpr uint32_t kGlFormatRgba8 = 0x8058;
inline constexpr uint32_t kGlFormatDepth24 = 0x81A6;
inline constexpr uint32_t kGlColorAttachment0 = 0x8CE0;
inline constexpr uint32_t kGlDepthAttachment = 0x8D00;
inline constexpr uint32_t kGlReadFramebuffer = 0x8CA8;
inline constexpr uint32_t kGlDrawFramebuffer = 0x8CA9;
inline constexpr uint32_t kGlColorBufferBit = 0x4000;
inline constexpr uint32_t kGlLinear = 0x2601;

// An attachment of the back buffer: a 2D texture (kind 0) or a renderbuffer (kind 1).
struct GlAttachment {
    uint32_t name = 0;
    int32_t kind = 0;
};

// The window style of a windowed main window (resizable when the project says so).
uint32_t getMainWindowStyle();
// Asks the window's attribute and sets the frame rendering when both optional window-manager calls are
// there (never on this system: the window manager draws its frames itself).
void enableWindowFrameRendering(host::WindowHandle window);
// The window system's screen size; headless, the configured window size (the size requested on the
// command line, else the project's default size, else the host's screen).
void getScreenSizeForModes(int32_t& width, int32_t& height);

class WindowGeometry {
public:
    WindowGeometry();
    ~WindowGeometry();
    WindowGeometry(const WindowGeometry&) = delete;
    WindowGeometry& operator=(const WindowGeometry&) = delete;

    // ---- display modes ----
    void listModes();
    // The index of the mode of that exact size, else a new mode (no variants); -1 when the project's aspect
    // ratios refuse the size.
    int32_t findOrAddMode(int32_t width, int32_t height);
    // Of the rates offered with every colour depth of the mode, the one nearest wanted (0: the desktop's);
    // the lower on ties; 0 when none or for an index outside the list.
    int32_t chooseRefreshRate(int32_t mode, int32_t wanted) const;
    // -1 for an empty list.
    int32_t nearestModeIndex(int32_t width, int32_t height, bool fullScreen) const;
    void getModeSizes(DynamicArray<ModeSize>& out);
    MonitorRect targetMonitorRect() const;

    // ---- placement ----
    void attachWindow(host::WindowHandle window);
    void setRenderSize(int32_t width, int32_t height);
    void applyWindowStyle(bool fullScreen);
    void positionWindow(int32_t width, int32_t height, bool fullScreen, bool exclusive);
    void placeWindow(bool oldFullScreen, bool fullScreen, bool exclusive, int32_t width, int32_t height,
                     uint32_t what);
    bool resizeWindow(int32_t width, int32_t height);
    // Places the window for the mode and tells the back end (kind 0 desktop OpenGL, 1 Direct3D 9, 2
    // Direct3D 11); falls back to smaller modes, then without the exclusive setting, then windowed. False,
    // after start-up errors, when nothing worked.
    bool applyMode(int32_t kind, int32_t width, int32_t height, bool fullScreen, bool exclusive,
                   bool exclusiveSetting, int32_t refreshRate, int32_t surfaceValues[4], float* surfaceScale);
    void createBackBuffer(int32_t width, int32_t height);
    void releaseBackBuffer();
    void presentBackBuffer();
    void unbindBackBuffer();

    // The fields, in order.
    DynamicArray<DisplayMode> modes;
    host::WindowHandle window = 0;
    bool modesListed = false;
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    int32_t virtualX = 0;
    int32_t virtualY = 0;
    int32_t virtualWidth = 0;
    int32_t virtualHeight = 0;
    int32_t desktopRefreshRate = 0;
    int32_t renderWidth = 0;
    int32_t windowWidth = 0;
    int32_t renderHeight = 0;
    int32_t windowHeight = 0;
    bool fullScreen = false;
    bool exclusiveSetting = false;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool backBufferActive = false;
    uint32_t backBuffer = 0;
    GlAttachment colourBuffer;
    GlAttachment depthBuffer{0, 1};

private:
    void readDesktopSettings();
    void listSystemModes();
    void sortModes();
    // Kind 0's part of applyMode: the mode's test and the back buffer.
    bool applyDesktopOpenGLMode(int32_t modeIndex, int32_t refreshRate, bool fullScreenState, int32_t width,
                                int32_t height);
    bool modeSwitchTestPasses(int32_t modeIndex, int32_t refreshRate) const;
    // A picture of the render size stretched to a window covering the monitor: the viewport keeps the
    // picture's aspect ratio, centred, and the scale maps window pixels to render pixels.
    void letterbox(int32_t width, int32_t height, const MonitorRect& monitor);
};

} // namespace vireo
