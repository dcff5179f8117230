/*
 * Carries a requested screen size or mode through the window geometry, the graphics device of the
 * current renderer and the stored settings, and handles the cursor and the opening of URLs. A mode
 * change goes through setResolution, which branches on the renderer and then passes the size the
 * geometry reports to the engine. Size changes that come from the window enter through
 * resizeToWindowSize; OpenGL handles them there, while other renderers go on to setResolution
 * unless a change is already running. URLs are checked first, then given to a separate process.
 */
#include "platform/PlatformScreenManager.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/opengl/GlContextRegistry.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "host/DisplayModes.h"
#include "host/PointerInput.h"
#include "host/Window.h"
#include "platform/GlBootstrap.h"
#include "platform/RegistrySettings.h"
#include "platform/ShellServices.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "system/CrashFilter.h"
#include "system/ShellState.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that the opener
// gets this process's environment.
extern char** environ;

namespace vireo {

namespace {

constexpr uint32_t kClearColorDepthStencil = 7;

// No device reads as the null renderer, so a mode change without one only updates the geometry,
// and the OpenGL context calls are skipped.
RendererType screenDeviceType() {
    const GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? device->rendererType : kRendererNull;
}

// The override gives 1 sample and wins over the quality level. Without a current quality level the
// result is 0, which the Direct3D 11 path turns into 1.
int32_t screenAntiAliasing(bool noAntiAliasing) {
    if (noAntiAliasing) {
        return 1;
    }
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr ? level->antiAliasingSamples : 0;
}

} // namespace

PlatformScreenManager::PlatformScreenManager() = default;

PlatformScreenManager::~PlatformScreenManager() {
    if (screenDeviceType() == kRendererOpenGL) {
        releaseWindowGlContext();
    }
}

// Brings the device, the render queue and the stored settings to one size. The device and the
// registry may each be absent; the settings are written regardless. A null surfaceValues leaves
// all four surface values as they are.
void applyScreenSizeToEngine(int32_t width, int32_t height, bool fullScreen, const int32_t surfaceValues[4]) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device != nullptr) {
        device->invalidateState();
    }
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->setScreenRect(Rect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    }
    if (device != nullptr) {
        BackBufferDescription& backBuffer = device->backBufferDescription;
        backBuffer.width = width;
        backBuffer.height = height;
        // A resize that made no new surfaces passes -1: the surfaces stay as they are.
        for (int i = 0; i < 4; ++i) {
            if (surfaceValues != nullptr && surfaceValues[i] != kSurfaceValueUnchanged) {
                backBuffer.surfaceValues[i] = surfaceValues[i];
            }
        }
        device->setInvertProjectionMatrix(false);
        device->setScreenSize(width, height);
    }
    setSettingInt(kScreenWidthSettingKey, width);
    setSettingInt(kScreenHeightSettingKey, height);
    setSettingInt(kFullScreenSettingKey, fullScreen ? 1 : 0);
}

// The Direct3D 9 device (behind a front end too, held here while its render thread waits) reset for the
// window's new mode; nothing to do when its back buffer has that size and mode already.
bool PlatformScreenManager::resetD3D9ForScreenMode(GraphicsDevice* device, int32_t width, int32_t height,
                                                   int32_t refreshRate, bool fullScreen,
                                                   int32_t antiAliasing) {
    // The scope must outlive the reset below, so it is a local of the whole function. From here on
    // device means the back end, not the front end that was passed in.
    BackEndScope hold(device);
    device = hold.backEnd();
    auto* d3d9 = dynamic_cast<D3D9GraphicsDevice*>(device);
    if (d3d9 == nullptr) {
        // No device at all counts as success, as there is nothing to reset; a device of another
        // class is a failure.
        return device == nullptr;
    }
    const host::D3DPRESENT_PARAMETERS& current = getD3D9Runtime().presentParameters;
    // Only the size and the windowed flag are compared. A 1280 x 720 windowed buffer asked for
    // 1280 x 720 windowed returns here without a reset.
    if (current.BackBufferWidth == static_cast<uint32_t>(width) &&
        current.BackBufferHeight == static_cast<uint32_t>(height) && (current.Windowed == 0) == fullScreen) {
        return true;
    }
    int32_t colorBytes = 0;
    int32_t displayBytes = 0;
    int32_t depthBytes = 0;
    int32_t samples = 0;
    return createOrResetD3D9Device(d3d9, geometry.window, width, height, width, height, refreshRate,
                                   fullScreen, 0, antiAliasing, &colorBytes, &displayBytes, &depthBytes,
                                   &samples);
}

// Sets up the swap chain for the window's new mode, with the render thread held as in the Direct3D
// 9 case. Unlike there, no comparison with the present mode comes first, so each call with a
// Direct3D 11 device does the setup.
bool PlatformScreenManager::setupD3D11ForScreenMode(GraphicsDevice* device, int32_t width, int32_t height,
                                                    int32_t refreshRate, bool fullScreen,
                                                    int32_t antiAliasing) {
    BackEndScope hold(device);
    device = hold.backEnd();
    auto* d3d11 = dynamic_cast<D3D11GraphicsDevice*>(device);
    if (d3d11 == nullptr) {
        return device == nullptr;
    }
    int32_t surfaceValues[4] = {};
    // The sample count is at least 1 here: a quality level of 0 samples is passed as 1, and 4
    // stays 4.
    return setupSwapChain(d3d11, geometry.window, width, height, width, height, refreshRate, fullScreen,
                          false, 0, antiAliasing > 0 ? antiAliasing : 1, &surfaceValues[0], &surfaceValues[1],
                          &surfaceValues[2], &surfaceValues[3]);
}

bool PlatformScreenManager::setResolution(int32_t newWidth, int32_t newHeight, bool newFullScreen,
                                          int32_t newRefreshRate) {
    // The exclusive mode needs the build's and the project's switch; neither exists here, so it is off.
    const bool exclusiveMode = false;
    // While this is set, resizeToWindowSize refuses to start another change for renderers other
    // than OpenGL. Without it, a size message caused by the window change below could lead back
    // into this function.
    changingResolution = true;
    // Read before the switch, because the branches below may change the geometry's flag and the
    // comparison after them needs the old one.
    const bool wasFullScreen = geometry.fullScreen;
    GraphicsDevice* device = getGraphicsDevice();
    if (device != nullptr) {
        device->setScreenSize(newWidth, newHeight);
    }
    // Starting values for the back buffer's surface description. Only the OpenGL branch hands them
    // to applyMode; the other branches pass them on to applyScreenSizeToEngine unchanged.
    int32_t surfaceValues[4] = {4, 4, 4, 0};
    float surfaceScale = 0.0f;
    switch (screenDeviceType()) {
    case kRendererOpenGL: {
        const bool applied =
            geometry.applyMode(kModeKindDesktopOpenGL, newWidth, newHeight, newFullScreen, false,
                               exclusiveMode, newRefreshRate, surfaceValues, &surfaceScale);
        // showStartupErrorsAndExit ends the process, so the code below can rely on the mode being
        // applied.
        if (!applied) {
            addStartupError("The screen mode %d x %d (%s, %d Hz) could not be set.", newWidth, newHeight,
                            newFullScreen ? "full screen" : "windowed", newRefreshRate);
            showStartupErrorsAndExit("The screen mode could not be changed");
        }
        // The switch runs on the main thread: it holds the graphics API while a render thread owns it.
        if (device != nullptr) {
            device->acquireThreadOwnership();
        }
        // The window's old context is released before its replacement is made, and the main
        // context is made current in between. All three steps stay within the thread ownership
        // taken above.
        releaseWindowGlContext();
        makeMainGlContextCurrent();
        int32_t samples = 0;
        const GlContextRecord* windowContext = createGlContextForWindow(
            geometry.window, newWidth, newHeight, screenAntiAliasing(noAntiAliasing), &samples);
        if (device != nullptr) {
            device->releaseThreadOwnership();
        }
        if (windowContext == nullptr) {
            addStartupError(
                "No OpenGL context could be made for the screen mode %d x %d (%s, %d Hz) of window %#lx.",
                newWidth, newHeight, newFullScreen ? "full screen" : "windowed", newRefreshRate,
                static_cast<unsigned long>(geometry.window));
            showStartupErrorsAndExit("The screen mode could not be changed");
        }
        break;
    }
    case kRendererNull:
        // Nothing to present: the geometry only keeps the size.
        geometry.fullScreen = newFullScreen;
        geometry.setRenderSize(newWidth, newHeight);
        break;
    case kRendererOpenGLES2:
    case kRendererOtherGLES2Class:
    case kRendererOpenGLES3:
        geometry.resizeWindow(newWidth, newHeight);
        break;
    case kRendererDirect3D9:
        geometry.resizeWindow(newWidth, newHeight);
        if (!resetD3D9ForScreenMode(device, newWidth, newHeight, newRefreshRate, newFullScreen,
                                    screenAntiAliasing(noAntiAliasing))) {
            VIREO_REPORT_ERROR("The Direct3D 9 device could not take the screen mode");
        }
        break;
    case kRendererDirect3D11:
        geometry.resizeWindow(newWidth, newHeight);
        if (!setupD3D11ForScreenMode(device, newWidth, newHeight, newRefreshRate, newFullScreen,
                                     screenAntiAliasing(noAntiAliasing))) {
            VIREO_REPORT_ERROR("The Direct3D 11 device could not take the screen mode");
        }
        break;
    default:
        VIREO_REPORT_ERROR("The screen mode cannot be changed for this renderer");
        // This early return has to clear the flag as well; left set, it would make
        // resizeToWindowSize refuse later window sizes.
        changingResolution = false;
        return true;
    }
    if (device != nullptr) {
        device->clear(kClearColorDepthStencil, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    }
    // Runs only when the geometry really went from windowed to full screen or back. A plain size
    // change leaves mouse trails, input capture and the foreground window alone.
    if (wasFullScreen != geometry.fullScreen && geometry.window != 0) {
        const ShellServices& shell = getShellServices();
        if (shell.suppressMouseTrails != nullptr) {
            shell.suppressMouseTrails(geometry.window, geometry.fullScreen);
        }
        if (host::getForegroundWindow() == geometry.window) {
            if (shell.setInputCaptureMode != nullptr) {
                shell.setInputCaptureMode();
            }
        } else {
            host::setForegroundWindow(geometry.window);
        }
    }
    // Read back from the geometry instead of using the requested numbers, so the engine and the
    // settings get the size that is in effect. In full screen that is the window's size, not the
    // render size.
    const ScreenResolution current = getCurrentResolution();
    applyScreenSizeToEngine(current.width, current.height, geometry.fullScreen, surfaceValues);
    // Applies the last request again, since the same request can give a different result once the
    // full-screen flag has changed.
    setCursorVisible(cursorVisibleRequested);
    changingResolution = false;
    return true;
}

// Appends to the list without clearing it, one entry per size the geometry reports. The index i
// must stay that of the geometry's own list, as chooseRefreshRate takes it to identify the size.
void PlatformScreenManager::getDisplayModes(DynamicArray<ScreenResolution>& out, int32_t wantedRefreshRate,
                                            int32_t) {
    DynamicArray<ModeSize> sizes;
    geometry.getModeSizes(sizes);
    for (size_t i = 0; i < sizes.size(); ++i) {
        out.pushBack(
            ScreenResolution{sizes[i].width, sizes[i].height,
                             geometry.chooseRefreshRate(static_cast<int32_t>(i), wantedRefreshRate)});
    }
}

// Full screen reports the window size and windowed mode the render size. With a 1920 x 1080
// full-screen window rendering at 1280 x 720 this gives 1920 x 1080, while getWidth and getHeight
// give 1280 and 720.
ScreenResolution PlatformScreenManager::getCurrentResolution() {
    if (geometry.fullScreen) {
        return ScreenResolution{geometry.windowWidth, geometry.windowHeight, geometry.desktopRefreshRate};
    }
    return ScreenResolution{geometry.renderWidth, geometry.renderHeight, geometry.desktopRefreshRate};
}

int32_t PlatformScreenManager::getWidth() {
    return geometry.renderWidth;
}

int32_t PlatformScreenManager::getHeight() {
    return geometry.renderHeight;
}

void PlatformScreenManager::setCursorVisible(bool visible) {
    // The request is kept apart from the outcome, so that setResolution can repeat it later.
    cursorVisibleRequested = visible;
    bool show = visible || !cursorFlagA;
    // In windowed mode a pointer outside the window stays visible whatever was requested. In full
    // screen this exception does not apply.
    if (!geometry.fullScreen && !cursorInsideWindow) {
        show = true;
    }
    // The host is called only when the outcome changes, so repeated requests cause no extra show
    // or hide calls.
    if (show != cursorShown) {
        host::showCursor(show);
        cursorShown = show;
    }
}

void PlatformScreenManager::setCursorLocked(bool lock) {
    // A lock holds only while the cursor is active. Asking for a lock with an inactive cursor
    // therefore counts as an unlock and frees a pointer that was locked before.
    const bool locked = lock && cursorActive;
    if (locked == cursorLocked) {
        return;
    }
    cursorLocked = locked;
    if (locked) {
        host::WindowRect rect{};
        host::getWindowRect(geometry.window, &rect);
        // The rectangle has no extent: both corners are the window's centre, which pins the
        // pointer there. A window from (100, 50) to (500, 350) gives (300, 200) twice.
        const host::WindowRect centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2,
                                      (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        host::clipCursor(&centre);
        host::showCursor(false);
    } else {
        host::clipCursor(nullptr);
        host::showCursor(true);
    }
}

float PlatformScreenManager::getScreenDpi() {
    float dpi = kDefaultScreenDpi;
    // A failed query gives the default, whatever it may have written to dpi.
    return host::getScreenDpi(dpi) ? dpi : kDefaultScreenDpi;
}

// The OpenGL context of the present window is released before the geometry takes the new handle. A
// handle of 0 leaves the geometry's window in place, but the context is still released.
bool PlatformScreenManager::attachWindow(host::WindowHandle newWindow) {
    if (screenDeviceType() == kRendererOpenGL) {
        releaseWindowGlContext();
    }
    if (newWindow != 0) {
        geometry.attachWindow(newWindow);
    }
    return true;
}

bool PlatformScreenManager::resizeToWindowSize(int32_t newWidth, int32_t newHeight) {
    // These are the "unchanged" marks: the windowed OpenGL path makes no new surfaces, so
    // applyScreenSizeToEngine must keep the stored values.
    const int32_t noSurfaceValues[4] = {-1, -1, -1, -1};
    if (screenDeviceType() == kRendererOpenGL) {
        // In full screen only the back buffer is rebuilt for the new window size, the old one
        // being released and unbound first. In a window the render size itself follows, and the
        // engine and settings are told.
        if (geometry.fullScreen) {
            geometry.releaseBackBuffer();
            geometry.unbindBackBuffer();
            geometry.createBackBuffer(newWidth, newHeight);
        } else {
            if (GraphicsDevice* device = getGraphicsDevice()) {
                device->setScreenSize(newWidth, newHeight);
            }
            geometry.setRenderSize(newWidth, newHeight);
            applyScreenSizeToEngine(newWidth, newHeight, false, noSurfaceValues);
        }
        return true;
    }
    if (changingResolution) {
        return false;
    }
    const ScreenResolution current = getCurrentResolution();
    // Full screen sets its current resolution again and ignores the size passed in; only a
    // windowed resize adopts newWidth and newHeight.
    if (geometry.fullScreen) {
        return setResolution(current.width, current.height, true, current.refreshRate);
    }
    return setResolution(newWidth, newHeight, false, current.refreshRate);
}

ScreenManager* createPlatformScreenManager() {
    return VIREO_NEW(PlatformScreenManager, kMemLabelScreenManager);
}

bool isOpenableUrl(const char* url) {
    if (url == nullptr) {
        return false;
    }
    static constexpr const char* kSchemes[] = {"http://", "https://", "file://"};
    bool schemeKnown = false;
    for (const char* scheme : kSchemes) {
        schemeKnown = schemeKnown || strncasecmp(url, scheme, std::strlen(scheme)) == 0;
    }
    if (!schemeKnown) {
        return false;
    }
    for (const char* c = url; *c != 0; ++c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fail the comparison with 0x20. With it, UTF-8 text passes.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte <= 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

// Returns the child's process id, or -1 when the URL is refused or the program cannot be started.
// The caller must wait for the child, or it stays a zombie after it ends.
int64_t startUrlOpener(const char* program, const char* url) {
    if (!isOpenableUrl(url)) {
        const size_t length = url != nullptr ? std::strlen(url) : 0;
        logErrorPrintf("openUrl: refused a URL of %zu bytes that is no http, https or file URL", length);
        return -1;
    }
    // The URL is a single argument and no shell reads it, so characters such as & or ; need no
    // quoting. The casts only fit the parameter type of posix_spawnp.
    char* const arguments[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
    pid_t child = 0;
    // posix_spawnp looks the program up in PATH and returns the error number itself, so errno is
    // not read here.
    const int result = posix_spawnp(&child, program, nullptr, nullptr, arguments, environ);
    if (result != 0) {
        logErrorPrintf("openUrl: %s could not be started (error %d)", program, result);
        return -1;
    }
    return child;
}

// True means that the opener was started, not that the page opened; a later failure shows only in
// the log.
bool openUrl(const char* url) {
    const int64_t child = startUrlOpener(kUrlOpenerProgram, url);
    if (child < 0) {
        return false;
    }
    // The handler returns at once or runs the browser itself; a waiter of its own reaps it without
    // holding up the frame.
    std::thread([child] {
        const ThreadSignalStack signalStack;
        int status = 0;
        // A signal can interrupt the wait with EINTR before the child has ended, so the wait is
        // repeated; any other error ends the loop.
        while (waitpid(static_cast<pid_t>(child), &status, 0) < 0 && errno == EINTR) {
        }
        // The exit code is valid only after a normal exit, hence the first test. A child ended by
        // a signal is not logged.
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            logErrorPrintf("openUrl: %s ended with status %d", kUrlOpenerProgram, WEXITSTATUS(status));
        }
    }).detach();
    return true;
}

} // namespace vireo
