#pragma once
// The shell's services (ShellServices) that the subsystems of this program provide, installed together at
// start-up. Services whose subsystems are not part of the program stay absent.

#include "gfx/device/DeviceTypes.h"
#include "platform/PluginPathCache.h"

#include <cstdint>

namespace vireo {

// Installs the table (start-up, before the engine stages), and the input layer's own services (the screen
// manager's game view and full-screen state, the input event queue).
void installProgramServices();

// The per-frame camera pass of the running program: every camera renders through the device; the frame's
// draw counts go to the log on the first frame and whenever they differ from the previous frame's.
void renderProgramCameras();

// Loads the project's script assemblies through the script manager (after the managers exist, before
// the first scene): the manager's result, kReloadSucceeded when there is no manager or no runtime. Every
// assembly the manager names must be there: one that is missing or cannot be read fails the load before
// the runtime sees it, and each one that fails is a start-up error naming the file and what is wrong.
int32_t loadProgramScriptAssemblies();

// The draw counts of the last frame that renderProgramCameras rendered.
const FrameStats& getLastProgramFrameStats();

} // namespace vireo
