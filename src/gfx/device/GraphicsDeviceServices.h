#pragma once
// What the graphics device uses of the layers above it: the platform's machine facts, start-up errors and
// plug-in events, the application settings' renderer switch, the program factory of the shader code and
// the skinning routine of the mesh code. The device library sits below all of them, so each owner installs
// its functions here when it starts; a service that is not installed (null) is absent and the device falls
// back as each entry says. Installed at start-up and shutdown only: no lock.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

class GpuProgram;

struct GraphicsDevicePlatformServices {
    // Logical processors; null: the system's count of online processors.
    int32_t (*getProcessorCount)() = nullptr;
    // Physical memory in megabytes, 0 when unknown; null: unknown.
    int32_t (*getPhysicalMemoryMB)() = nullptr;
    // Collects a start-up error text, shown before the process ends; null: the text is reported as an
    // error.
    void (*addStartupError)(const char* text) = nullptr;
    // Runs the native plug-ins' render callbacks with the event id; null: there are none.
    void (*issueRenderPluginEvent)(int32_t eventId) = nullptr;
    // Tells every render plug-in of a device event (0 created, 1 destroyed, 2 before and 3 after a reset)
    // with the back end's native device and renderer type; the result of the last plug-in. Null: there are
    // none.
    int32_t (*notifyRenderPluginsOfDeviceEvent)(void* nativeDevice, int32_t rendererType,
                                                int32_t event) = nullptr;
    // -1 while there are no application settings, else whether they allow Direct3D 11 (0 or 1); null: no
    // settings.
    int32_t (*getDirect3D11Setting)() = nullptr;
    // Lets the screen manager apply a pending window change (a requested size or full-screen state) before
    // a buffer swap; true when it applied one. Null: there is no screen manager.
    bool (*applyPendingWindowChange)() = nullptr;
};

// The table is copied. Null restores the empty table.
void setGraphicsDevicePlatformServices(const GraphicsDevicePlatformServices* services);
const GraphicsDevicePlatformServices& getGraphicsDevicePlatformServices();

int32_t getDeviceProcessorCount();
// True when neither run-mode switch of the command line (headless, batch) is given.
bool isNormalRunMode();
int32_t getDevicePhysicalMemoryMB();
void addDeviceStartupError(const char* text);
// The device event through the platform's render plug-ins; 0 when there are none.
int32_t sendRenderPluginDeviceEvent(void* nativeDevice, int32_t rendererType, int32_t event);
// True when application settings exist and allow Direct3D 11.
bool applicationSettingsAllowDirect3D11();
// The screen manager's pending window change applied, when there is a screen manager and a change; true
// when one was applied.
bool applyPendingDeviceWindowChange();

// Makes a program object from a program text (its language tag picks the class); null when the text is
// refused. Installed by the shader code.
using GpuProgramFactory = GpuProgram* (*)(const String& source, int32_t kind);
void setGpuProgramFactory(GpuProgramFactory factory);
GpuProgramFactory getGpuProgramFactory();

// Runs one processor skinning job (its argument is the SkinningJob); installed by the mesh code.
using SkinningJobRoutine = uint32_t (*)(void* job);
void setSkinningJobRoutine(SkinningJobRoutine routine);
SkinningJobRoutine getSkinningJobRoutine();

} // namespace vireo
