#include "platform/RenderPlugins.h"

#include "core/containers/DynamicArray.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "platform/ShellServices.h"

namespace vireo {

namespace {

struct RenderPluginRecord {
    void* module;
    RenderPluginDeviceEventCallback deviceEvent;
    RenderPluginRenderEventCallback renderEvent;
};

DynamicArray<RenderPluginRecord>& renderPlugins() {
    static DynamicArray<RenderPluginRecord> records;
    return records;
}

} // namespace

void registerRenderPlugin(void* module, RenderPluginDeviceEventCallback deviceEvent,
                          RenderPluginRenderEventCallback renderEvent) {
    for (const RenderPluginRecord& record : renderPlugins()) {
        if (record.module == module) {
            return;
        }
    }
    renderPlugins().pushBack(RenderPluginRecord{module, deviceEvent, renderEvent});
    if (hasGraphicsDevice() && deviceEvent != nullptr) {
        GraphicsDevice* device = getGraphicsDevice();
        deviceEvent(device->getNativeDevice(), device->rendererType, kRenderPluginDeviceCreated);
    }
}

int32_t notifyRenderPluginsOfDeviceEvent(void* nativeDevice, int32_t rendererType, int32_t event) {
    int32_t result = 0;
    for (const RenderPluginRecord& record : renderPlugins()) {
        if (record.deviceEvent != nullptr) {
            result = record.deviceEvent(nativeDevice, rendererType, event);
        }
    }
    return result;
}

void issueRenderPluginEvent(int32_t eventId) {
    if (!hasGraphicsDevice()) {
        return;
    }
    GraphicsDevice* device = getRealGraphicsDevice();
    for (const RenderPluginRecord& record : renderPlugins()) {
        if (record.renderEvent != nullptr) {
            device->beginPluginEvent();
            record.renderEvent(eventId);
            device->endPluginEvent();
        }
    }
}

int32_t getRenderPluginCount() {
    return static_cast<int32_t>(renderPlugins().size());
}

void installRenderPluginServices() {
    GraphicsDevicePlatformServices device = getGraphicsDevicePlatformServices();
    device.issueRenderPluginEvent = issueRenderPluginEvent;
    device.notifyRenderPluginsOfDeviceEvent = notifyRenderPluginsOfDeviceEvent;
    setGraphicsDevicePlatformServices(&device);
    ShellServices shell = getShellServices();
    shell.notifyRenderPluginsOfDeviceEvent = notifyRenderPluginsOfDeviceEvent;
    setShellServices(&shell);
}

} // namespace vireo
