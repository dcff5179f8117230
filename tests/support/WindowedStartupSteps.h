#pragma once
// The start-up sequence's steps for a window, as the X11 shell tests run them in their own process (after
// the process's start-up callbacks and the test's own class callbacks): the shell's services, the X11
// window system, a bare command line, the engine on the data folder, the main window, and graphics on the
// null device, asked for by name (no back end of this build draws into a window, and only a headless run
// gets the null device without asking). Call it inside ASSERT_NO_FATAL_FAILURE.

#include "core/cmdline/CommandLine.h"
#include "gfx/device/DeviceGlobals.h"
#include "host/Window.h"
#include "platform/EngineStages.h"
#include "platform/MainWindow.h"
#include "platform/Startup.h"
#include "system/ShellState.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

inline void startWindowedEngineOnNullDevice(const std::string& data) {
    installShellServiceTables();
    ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::X11));
    static const char* const kArguments[] = {"vireo"};
    parseCommandLine(1, kArguments);
    g_shellState = ShellState{};
    g_shellState.defaultLogFileName = kDefaultLogFileName;
    ASSERT_TRUE(initializeEngineWithDataFolder(String(data.c_str()), String(data.c_str())));
    ASSERT_NE(registerMainWindowClass(kMainWindowClassName, &mainWindowProc, kMainWindowClassStyle), 0);
    createMainWindow();
    ASSERT_NE(g_shellState.mainWindow, 0u);
    getGraphicsStartupSettings().requestedRendererType = kRendererNull;
    ASSERT_TRUE(startGraphics());
}

} // namespace vireo
