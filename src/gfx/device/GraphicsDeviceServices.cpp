/*
 * Holds process-wide hooks through which the device library reaches the layers above it. Owners
 * install a service table, a program factory and a skinning routine; the wrappers then test each
 * table pointer at the moment of the call and either forward to it or return a fallback. The two
 * standalone pointers are handed back as stored, so their callers must handle null. Nothing here
 * is locked, so installation must not overlap use.
 */
#include "gfx/device/GraphicsDeviceServices.h"

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"

#include <unistd.h>

namespace vireo {

namespace {
GraphicsDevicePlatformServices g_deviceServices;
GpuProgramFactory g_gpuProgramFactory = nullptr;
SkinningJobRoutine g_skinningJobRoutine = nullptr;
} // namespace

void setGraphicsDevicePlatformServices(const GraphicsDevicePlatformServices* services) {
    // Replaces the whole table: entries from an earlier call are not merged, so a caller must fill
    // in each service it wants kept.
    g_deviceServices = services != nullptr ? *services : GraphicsDevicePlatformServices();
}

const GraphicsDevicePlatformServices& getGraphicsDevicePlatformServices() {
    return g_deviceServices;
}

bool isNormalRunMode() {
    return isInteractiveRun();
}

int32_t getDeviceProcessorCount() {
    if (g_deviceServices.getProcessorCount != nullptr) {
        return g_deviceServices.getProcessorCount();
    }
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, so a caller gets at least 1 from this path.
    return count > 0 ? static_cast<int32_t>(count) : 1;
}

int32_t getDevicePhysicalMemoryMB() {
    return g_deviceServices.getPhysicalMemoryMB != nullptr ? g_deviceServices.getPhysicalMemoryMB() : 0;
}

void addDeviceStartupError(const char* text) {
    if (g_deviceServices.addStartupError != nullptr) {
        g_deviceServices.addStartupError(text);
        return;
    }
    VIREO_REPORT_ERROR(text);
}

int32_t sendRenderPluginDeviceEvent(void* nativeDevice, int32_t rendererType, int32_t event) {
    return g_deviceServices.notifyRenderPluginsOfDeviceEvent != nullptr
               ? g_deviceServices.notifyRenderPluginsOfDeviceEvent(nativeDevice, rendererType, event)
               : 0;
}

bool applicationSettingsAllowDirect3D11() {
    // The setting has three states: 1 gives true, while 0 and -1 (no settings) both give false.
    return g_deviceServices.getDirect3D11Setting != nullptr && g_deviceServices.getDirect3D11Setting() > 0;
}

bool applyPendingDeviceWindowChange() {
    return g_deviceServices.applyPendingWindowChange != nullptr &&
           g_deviceServices.applyPendingWindowChange();
}

void setGpuProgramFactory(GpuProgramFactory factory) {
    g_gpuProgramFactory = factory;
}

GpuProgramFactory getGpuProgramFactory() {
    return g_gpuProgramFactory;
}

void setSkinningJobRoutine(SkinningJobRoutine routine) {
    g_skinningJobRoutine = routine;
}

SkinningJobRoutine getSkinningJobRoutine() {
    return g_skinningJobRoutine;
}

} // namespace vireo
