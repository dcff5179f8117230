#pragma once
// ScreenManager: the one process-wide object through which the engine, the main window, the frame and
// scripts ask for and read the screen state: the window or full-screen size, full-screen mode, pending
// resolution requests, the cursor's visibility, lock and position relative to the window, and the
// orientation settings that scripts may set.
//
// Scripts only record requests (requestResolution, requestFullScreen); the frame applies them once per
// frame (applyPendingChanges). The platform class derives from this one and changes the mode through the
// graphics back end and the window geometry; until it is installed (setScreenManagerFactory) the base
// keeps the attached window and the current mode itself, which is all a null device and a plain window
// need.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "host/WindowMessages.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cstdint>

namespace vireo {

struct VertexInputBindings;
using PassBinding = VertexInputBindings;

// The label of the screen manager object.
inline constexpr MemoryLabel kMemLabelScreenManager = kMemLabelDefault;
// ScreenManager::setPointRounded adds this before truncating.
inline constexpr float kScreenPointRoundingAddend = 0.5f;
// The pixel density the base reports.
inline constexpr float kDefaultScreenDpi = 96.0f;

class ScreenManager {
public:
    ScreenManager();
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the four pending values (full screen as 0 or 1).
    virtual void requestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    // Once per frame; true when something was applied. A pending size goes through setResolution (with
    // the pending full-screen value, true only when it is 1) and clears all four values; then a pending
    // full-screen value alone goes through setFullScreen and is cleared.
    virtual bool applyPendingChanges();
    // The base keeps the mode, tells the graphics device the size and stores the size and full-screen
    // state in the per-user settings. Always true.
    virtual bool setResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    // The base offers one mode, the desktop's size.
    virtual void getDisplayModes(DynamicArray<ScreenResolution>& out, int32_t wantedRefreshRate,
                                 int32_t unused);
    // (getWidth, getHeight, 0) in the base.
    virtual ScreenResolution getCurrentResolution();
    virtual bool isCursorVisible();
    virtual void setCursorVisible(bool visible);
    // Locking needs the window to be active for cursor handling.
    virtual bool isCursorLocked();
    virtual void setCursorLocked(bool locked);
    // Not used.
    virtual void reservedOperation11() {}
    virtual void reservedOperation12() {}
    // One more script-settable integer screen property.
    virtual int32_t getScreenProperty();
    virtual void setScreenProperty(int32_t value);
    // Whether the main window has the focus.
    virtual bool isWindowFocused();
    // Not used.
    virtual void reservedOperation16() {}
    // Whether the cursor lies inside the window.
    virtual bool isCursorInsideWindow();
    // Stores the flag, then applies the cursor visibility again for the new position.
    virtual void setCursorInsideWindow(bool inside);
    virtual int32_t getWidth();
    virtual int32_t getHeight();
    virtual float getScreenDpi();
    virtual bool isFullScreen();
    // Stereo output (cameras and the frame ask).
    virtual bool isStereoOutput();
    // Not used.
    virtual void reservedOperation24() {}
    virtual void setOrientationValue(int32_t value);
    virtual int32_t getOrientationValue();
    // Not used.
    virtual void reservedOperation27() {}
    virtual void reservedOperation28() {}
    // Sets or clears the mask's bits of orientationFlags.
    virtual void setOrientationFlag(uint32_t mask, bool on);
    // The platform operations: the main window (true), following a size change of the window, and the
    // attached window.
    virtual bool attachWindow(host::WindowHandle window);
    virtual bool resizeToWindowSize(int32_t width, int32_t height);
    virtual host::WindowHandle getWindow();

    // Non-virtual operations.
    void requestFullScreen(bool fullScreen);
    // Nothing when isFullScreen already equals it; otherwise setResolution with the current size.
    void setFullScreen(bool fullScreen);
    // Clearing it always unlocks the cursor; setting it does not lock it.
    void setCursorActive(bool active);
    bool isCursorActive() const { return cursorActive; }
    void setOrientationB(int32_t value) { orientationB = value; }
    int32_t getOrientationB() const { return orientationB; }
    bool getCursorFlagC() const { return cursorFlagC; }
    void setPointRounded(float x, float y);
    // The scripts' requests: only the pending values change. A full-screen request for the state the
    // screen is in already records nothing.
    void requestResolutionFromScript(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    void requestFullScreenFromScript(bool fullScreen);
    // The screen material's first pass, applied (platform/ScreenDrawing.cpp): made on first use, with the
    // screen texture (awake mode 4, object flags 13) in its texture property; every call gives the texture
    // this manager's size. Null when the screen shader or its pass is not there.
    const PassBinding* applyScreenMaterial();

    // The fields, in order.
    int32_t pendingWidth = -1;
    int32_t pendingHeight = -1;
    int32_t pendingFullScreen = -1;
    int32_t pendingRefreshRate = -1;
    int32_t reserved = 0;
    // While false the cursor is always shown.
    bool cursorFlagA = true;
    bool cursorActive = true;
    bool cursorInsideWindow = false;
    bool cursorFlagC = false;
    int32_t pointX = 0;
    int32_t pointY = 0;
    uint32_t orientationFlags = 0;
    int32_t orientationA = 1;
    int32_t orientationB = 0;
    void* reservedPointers[2] = {nullptr, nullptr};

protected:
    // The mode and cursor state the base keeps for itself (the platform class keeps them in its window
    // geometry).
    host::WindowHandle window = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool fullScreen = false;
    int32_t refreshRate = 0;
    int32_t screenProperty = 0;
    bool cursorVisibleRequested = true;
    bool cursorLocked = false;
    bool changingResolution = false;
};

// The instance, or null before createScreenManager and after destroyScreenManager.
ScreenManager* getScreenManager();
// Makes the platform's screen manager (null: the base class is made), allocated with VIREO_NEW under
// kMemLabelScreenManager (destroyScreenManager deletes it under that label).
using ScreenManagerFactory = ScreenManager* (*)();
void setScreenManagerFactory(ScreenManagerFactory factory);
// Creates the instance when there is none, and installs it as the screen-mode service of the settings.
ScreenManager* createScreenManager();
void destroyScreenManager();

} // namespace vireo
