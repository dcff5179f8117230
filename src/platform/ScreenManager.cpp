/*
 * Keeps the screen mode and cursor state for the process and carries out requested changes.
 * Requests only fill the pending fields; applyPendingChanges later hands them to setResolution,
 * the single place where the base class changes size, full-screen state and refresh rate. Window
 * resizes and the settings' mode service reach setResolution directly, without the pending fields.
 * Most internal calls go through virtual methods, so a derived manager made by the factory takes
 * part in them. The factory has to be set before createScreenManager, and the mode service is
 * installed and removed together with the instance.
 */
#include "platform/ScreenManager.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "host/Window.h"
#include "platform/RegistrySettings.h"
#include "resources/settings/SettingsServices.h"
#include "system/ShellState.h"

namespace vireo {

namespace {

ScreenManager* g_screenManager = nullptr;
ScreenManagerFactory g_screenManagerFactory = nullptr;

// Without a manager the answer is four times -1, the same as from a manager with nothing pending,
// so the reader needs no separate case.
void screenManagerPendingRequest(ScreenModeValues& request) {
    const ScreenManager* manager = g_screenManager;
    request = manager != nullptr ? ScreenModeValues{manager->pendingWidth, manager->pendingHeight,
                                                    manager->pendingFullScreen, manager->pendingRefreshRate}
                                 : ScreenModeValues{-1, -1, -1, -1};
}

void screenManagerCurrentMode(ScreenModeValues& mode) {
    ScreenManager* manager = g_screenManager;
    if (manager == nullptr) {
        mode = ScreenModeValues{0, 0, 0, 0};
        return;
    }
    const ScreenResolution current = manager->getCurrentResolution();
    // The mode carries full screen as an integer, 1 or 0, and takes size and rate from the virtual
    // getCurrentResolution, so a derived manager reports its own values.
    mode =
        ScreenModeValues{current.width, current.height, manager->isFullScreen() ? 1 : 0, current.refreshRate};
}

void screenManagerSetMode(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) {
    // Without a manager the request is dropped, and the result of setResolution is not passed on.
    if (ScreenManager* manager = g_screenManager) {
        manager->setResolution(width, height, fullScreen, refreshRate);
    }
}

const ScreenModeServices kScreenManagerModeServices = {screenManagerPendingRequest, screenManagerCurrentMode,
                                                       screenManagerSetMode};

} // namespace

ScreenManager::ScreenManager() = default;

ScreenManager::~ScreenManager() = default;

void ScreenManager::requestResolution(int32_t requestedWidth, int32_t requestedHeight,
                                      bool requestedFullScreen, int32_t requestedRefreshRate) {
    pendingWidth = requestedWidth;
    pendingHeight = requestedHeight;
    // Stored as 0 or 1 because -1 is kept for "nothing pending". After requestResolution(1280,
    // 720, true, 60) the fields hold 1280, 720, 1, 60.
    pendingFullScreen = requestedFullScreen ? 1 : 0;
    pendingRefreshRate = requestedRefreshRate;
}

bool ScreenManager::applyPendingChanges() {
    bool applied = false;
    // Both sizes must be set for a size change. A requestFullScreen made after requestResolution
    // only overwrites the full-screen value, so both are applied here in one change.
    if (pendingWidth != -1 && pendingHeight != -1) {
        const int32_t newWidth = pendingWidth;
        const int32_t newHeight = pendingHeight;
        const bool newFullScreen = pendingFullScreen == 1;
        const int32_t newRefreshRate = pendingRefreshRate;
        // The values are copied and cleared before the virtual call, so a request recorded while
        // setResolution runs is not wiped out afterwards.
        pendingWidth = -1;
        pendingHeight = -1;
        pendingFullScreen = -1;
        pendingRefreshRate = -1;
        setResolution(newWidth, newHeight, newFullScreen, newRefreshRate);
        applied = true;
    }
    // A size change has just cleared this field, so it is normally set here only when full screen
    // was requested alone.
    if (pendingFullScreen != -1) {
        const bool newFullScreen = pendingFullScreen == 1;
        pendingFullScreen = -1;
        setFullScreen(newFullScreen);
        applied = true;
    }
    return applied;
}

bool ScreenManager::setResolution(int32_t newWidth, int32_t newHeight, bool newFullScreen,
                                  int32_t newRefreshRate) {
    // While this is set, resizeToWindowSize refuses to act, so a window size message caused by the
    // change itself cannot start a second change inside the first.
    changingResolution = true;
    width = newWidth;
    height = newHeight;
    fullScreen = newFullScreen;
    refreshRate = newRefreshRate;
    // Without a device the mode is still recorded and stored in the settings.
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setScreenSize(newWidth, newHeight);
    }
    setSettingInt(kScreenWidthSettingKey, newWidth);
    setSettingInt(kScreenHeightSettingKey, newHeight);
    setSettingInt(kFullScreenSettingKey, newFullScreen ? 1 : 0);
    // Asks for the visibility already wanted; the call is virtual, so a derived manager can apply
    // it again to the changed window.
    setCursorVisible(cursorVisibleRequested);
    changingResolution = false;
    return true;
}

void ScreenManager::getDisplayModes(DynamicArray<ScreenResolution>& out, int32_t wantedRefreshRate, int32_t) {
    host::WindowRect desktop{};
    if (host::getWindowRect(host::getDesktopWindow(), &desktop)) {
        // Appended to whatever out already holds, and nothing is added when the desktop's
        // rectangle cannot be read. The wanted rate is simply echoed: 60 gives 60, while 0 or -1
        // gives 0.
        out.pushBack(ScreenResolution{desktop.right - desktop.left, desktop.bottom - desktop.top,
                                      wantedRefreshRate > 0 ? wantedRefreshRate : 0});
    }
}

ScreenResolution ScreenManager::getCurrentResolution() {
    return ScreenResolution{getWidth(), getHeight(), 0};
}

bool ScreenManager::isCursorVisible() {
    return cursorVisibleRequested;
}

void ScreenManager::setCursorVisible(bool visible) {
    cursorVisibleRequested = visible;
}

bool ScreenManager::isCursorLocked() {
    return cursorLocked;
}

void ScreenManager::setCursorLocked(bool locked) {
    // A lock asked for while the cursor is inactive is stored as unlocked and not remembered, so
    // the caller has to ask again once the cursor is active.
    cursorLocked = locked && cursorActive;
}

int32_t ScreenManager::getScreenProperty() {
    return screenProperty;
}

void ScreenManager::setScreenProperty(int32_t value) {
    screenProperty = value;
}

bool ScreenManager::isWindowFocused() {
    return g_shellState.windowFocused;
}

bool ScreenManager::isCursorInsideWindow() {
    return cursorInsideWindow;
}

void ScreenManager::setCursorInsideWindow(bool inside) {
    cursorInsideWindow = inside;
    setCursorVisible(isCursorVisible());
}

int32_t ScreenManager::getWidth() {
    return width;
}

int32_t ScreenManager::getHeight() {
    return height;
}

float ScreenManager::getScreenDpi() {
    return kDefaultScreenDpi;
}

bool ScreenManager::isFullScreen() {
    return fullScreen;
}

bool ScreenManager::isStereoOutput() {
    return false;
}

void ScreenManager::setOrientationValue(int32_t value) {
    orientationA = value;
}

int32_t ScreenManager::getOrientationValue() {
    return orientationA;
}

void ScreenManager::setOrientationFlag(uint32_t mask, bool on) {
    if (on) {
        orientationFlags |= mask;
    } else {
        // Only the mask's bits change: flags 5 with mask 4 switched off become 1.
        orientationFlags &= ~mask;
    }
}

bool ScreenManager::attachWindow(host::WindowHandle newWindow) {
    // A zero handle leaves the earlier window attached and still returns true.
    if (newWindow != 0) {
        window = newWindow;
    }
    return true;
}

bool ScreenManager::resizeToWindowSize(int32_t newWidth, int32_t newHeight) {
    // False means the size was not taken over, here because a change is already under way.
    if (changingResolution) {
        return false;
    }
    if (fullScreen) {
        // In full screen the window's new size is ignored and the mode in force is applied again.
        return setResolution(width, height, true, refreshRate);
    }
    return setResolution(newWidth, newHeight, false, refreshRate);
}

host::WindowHandle ScreenManager::getWindow() {
    return window;
}

void ScreenManager::requestFullScreen(bool newFullScreen) {
    pendingFullScreen = newFullScreen ? 1 : 0;
}

void ScreenManager::setFullScreen(bool newFullScreen) {
    if (isFullScreen() == newFullScreen) {
        return;
    }
    // The rate passed is 0, so switching modes this way replaces an earlier refresh rate, whereas
    // resizeToWindowSize keeps it.
    setResolution(getWidth(), getHeight(), newFullScreen, 0);
}

void ScreenManager::setCursorActive(bool active) {
    cursorActive = active;
    if (!active) {
        // Goes through the virtual setter so that a derived manager also releases its lock.
        setCursorLocked(false);
    }
}

void ScreenManager::setPointRounded(float x, float y) {
    // Adding one half before the truncating cast rounds to the nearest pixel: 10.4 becomes 10 and
    // 10.5 becomes 11.
    pointX = static_cast<int32_t>(x + kScreenPointRoundingAddend);
    pointY = static_cast<int32_t>(y + kScreenPointRoundingAddend);
}

void ScreenManager::requestResolutionFromScript(int32_t requestedWidth, int32_t requestedHeight,
                                                bool requestedFullScreen, int32_t requestedRefreshRate) {
    requestResolution(requestedWidth, requestedHeight, requestedFullScreen, requestedRefreshRate);
}

void ScreenManager::requestFullScreenFromScript(bool requestedFullScreen) {
    if (requestedFullScreen != isFullScreen()) {
        requestFullScreen(requestedFullScreen);
    }
}

ScreenManager* getScreenManager() {
    return g_screenManager;
}

void setScreenManagerFactory(ScreenManagerFactory factory) {
    // Only stored here; an instance that already exists is not replaced.
    g_screenManagerFactory = factory;
}

ScreenManager* createScreenManager() {
    // Repeated calls return the existing instance. If creation fails the pointer stays null, no
    // service is installed and a later call tries again.
    if (g_screenManager == nullptr) {
        g_screenManager = g_screenManagerFactory != nullptr
                              ? g_screenManagerFactory()
                              : VIREO_NEW(ScreenManager, kMemLabelScreenManager);
        if (g_screenManager != nullptr) {
            setScreenModeServices(&kScreenManagerModeServices);
        }
    }
    return g_screenManager;
}

void destroyScreenManager() {
    ScreenManager* manager = g_screenManager;
    if (manager == nullptr) {
        return;
    }
    // The service is removed only if it is still this one, so a table installed by someone else in
    // the meantime stays.
    if (getScreenModeServices() == &kScreenManagerModeServices) {
        setScreenModeServices(nullptr);
    }
    // Cleared before the delete, so code reached from the destructor finds no manager instead of a
    // half-destroyed one.
    g_screenManager = nullptr;
    VIREO_DELETE(manager, kMemLabelScreenManager);
}

} // namespace vireo
