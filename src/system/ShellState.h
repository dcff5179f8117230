#pragma once
// The process-wide flags and handles of the application shell, read and written on the main thread by the
// start-up, the main loop and the main window.

#include "core/containers/String.h"
#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo {

class CrashReporter;

// Requested screen values: not given until an option sets them. Width and height count as given above 0,
// the quality level at 0 or above.
inline constexpr int32_t kScreenValueNotGiven = -1;

struct ShellState {
    bool processInitialized = false;
    uint32_t mainThreadId = 0;
    uintptr_t applicationInstance = 0;
    bool headless = false;
    bool splashActive = false;
    bool playerActive = false;
    bool quitAccepted = false;
    bool engineShutDown = false;
    bool windowFocused = false;
    // While a graphics device makes its context (the OpenGL ES devices set it around their EGL set-up),
    // the main window's activation messages change nothing: the focus and pause state stay as they were.
    uint8_t activationSuppressed = 0;
    host::WindowHandle mainWindow = 0;
    CrashReporter* crashReporter = nullptr;
    int32_t requestedScreenWidth = kScreenValueNotGiven;
    int32_t requestedScreenHeight = kScreenValueNotGiven;
    int32_t requestedQualityLevel = kScreenValueNotGiven;
    // Set by the start-up.
    String defaultLogFileName;
    String runtimeFolderName;
};

extern ShellState g_shellState;

// The per-user settings of the screen: the start-up, the main window, the settings dialog and the screen
// manager read and write the same values.
inline constexpr const char* kScreenWidthSettingKey = "Player window resolution width";
inline constexpr const char* kScreenHeightSettingKey = "Player window resolution height";
inline constexpr const char* kFullScreenSettingKey = "Player window full-screen switch";

} // namespace vireo
