#pragma once
// PlatformScreenManager: the screen manager of this platform. It changes the resolution and full-screen
// state through the window geometry by the current device's renderer, follows the window when the user
// resizes it, keeps the cursor's visibility and lock, answers the screen's pixel density and the display
// modes, and attaches the main window. The shell installs it as the screen manager factory.

#include "platform/ScreenManager.h"
#include "platform/WindowGeometry.h"

namespace vireo {

// The per-user setting of exclusive full screen (the settings dialog stores it too).
inline constexpr const char* kExclusiveFullScreenSettingKey = "ExclusiveFullScreenMode";

class PlatformScreenManager : public ScreenManager {
public:
    PlatformScreenManager();
    ~PlatformScreenManager() override;

    bool setResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;
    void getDisplayModes(DynamicArray<ScreenResolution>& out, int32_t wantedRefreshRate,
                         int32_t unused) override;
    ScreenResolution getCurrentResolution() override;
    void setCursorVisible(bool visible) override;
    bool isCursorVisible() override { return cursorVisibleRequested; }
    void setCursorLocked(bool locked) override;
    bool isCursorLocked() override { return cursorLocked; }
    float getScreenDpi() override;
    bool attachWindow(host::WindowHandle window) override;
    bool resizeToWindowSize(int32_t width, int32_t height) override;
    host::WindowHandle getWindow() override { return geometry.window; }
    int32_t getWidth() override;
    int32_t getHeight() override;
    bool isFullScreen() override { return geometry.fullScreen; }

    // The Direct3D 9 device reset for a new mode of the window; false when the reset fails.
    bool resetD3D9ForScreenMode(GraphicsDevice* device, int32_t width, int32_t height, int32_t refreshRate,
                                bool fullScreen, int32_t antiAliasing);
    // The Direct3D 11 swap chain set up for the window mode (nothing with a render thread, which owns it).
    bool setupD3D11ForScreenMode(GraphicsDevice* device, int32_t width, int32_t height, int32_t refreshRate,
                                 bool fullScreen, int32_t antiAliasing);

    // The desktop OpenGL device presents through the off-screen back buffer when there is one.
    void presentBackBuffer() { geometry.presentBackBuffer(); }

    WindowGeometry geometry;
    // Whether the system cursor is shown now (one show or hide call per change).
    bool cursorShown = true;
    // Set by the project when no anti-aliasing may be used (1 sample).
    bool noAntiAliasing = false;
};

// A surface value of applyScreenSizeToEngine that leaves the device's value as it is.
inline constexpr int32_t kSurfaceValueUnchanged = -1;

// Tells the engine the new screen size: the device's state cache is invalidated, the render queue's screen
// rectangle becomes (0, 0, width, height), the device's back-buffer description takes the size and the
// surface values, projection inversion is switched off, the device learns the size and the per-user
// settings store it with the full-screen state.
void applyScreenSizeToEngine(int32_t width, int32_t height, bool fullScreen, const int32_t surfaceValues[4]);

// Opens the URL (UTF-8) with the desktop's handler program, the URL as its one argument (no shell reads
// it). Only http, https and file URLs without control characters are opened; anything else, or a handler
// that cannot be started, is a log line and false.
bool openUrl(const char* url);
// The same with the handler program named (found on PATH); the started process, which the caller waits
// for, or -1 when the URL is refused or the program cannot be started.
int64_t startUrlOpener(const char* program, const char* url);
// The desktop's handler program.
inline constexpr const char* kUrlOpenerProgram = "xdg-open";
// Whether the URL may be handed to the handler: an http, https or file scheme (any case) and no control
// characters or spaces.
bool isOpenableUrl(const char* url);

// The factory the shell installs (setScreenManagerFactory).
ScreenManager* createPlatformScreenManager();

} // namespace vireo
