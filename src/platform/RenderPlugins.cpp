/*
 * Keeps a process-wide list of native plug-in libraries and passes graphics device events and
 * render events on to their callbacks. A script's request for a library enters through the
 * resolver, which finds the file, loads it, looks up its two optional entry points and registers
 * them. From then on the notify and issue functions walk the same list. The install function has
 * to run before the graphics device, the shell and the script runtime can reach this code through
 * their service tables.
 */
#include "platform/RenderPlugins.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "platform/PluginPathCache.h"
#include "platform/ShellServices.h"
#include "scripting/ScriptManager.h"

#include <dlfcn.h>

#include <cstring>

namespace vireo {

namespace {

// The module handle is the record's identity; either callback may be null, so each loop tests it
// before the call.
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
    // dlopen gives the same handle for a library that is already loaded, so resolving one name
    // twice ends here and the device-created event isn't sent again.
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
    // Each call overwrites the result: callbacks returning 5 and then 0 give 0.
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

void* loadPluginLibrary(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols from resolving those of libraries loaded afterwards.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // dlerror clears the message as it returns it, so it is read once and kept.
        const char* reason = dlerror();
        String text;
        formatString(text, "The native plug-in %s cannot be loaded: %s", path,
                     reason != nullptr ? reason : "");
        VIREO_REPORT_ERROR(text.c_str());
    }
    return module;
}

const char* resolveNativeLibraryForScripts(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // A name with a folder in it would reach outside the plug-in folder: the runtime loads it its own way.
    if (std::strchr(name, '/') != nullptr) {
        return name;
    }
    const char* path = resolvePluginLibraryPath(name);
    if (path == nullptr) {
        return nullptr;
    }
    // An unchanged name means no file was found, so nothing is loaded or registered.
    if (std::strcmp(path, name) == 0) {
        return path;
    }
    // A failed load is reported but still returns the path.
    if (void* module = loadPluginLibrary(path)) {
        auto deviceEvent =
            reinterpret_cast<RenderPluginDeviceEventCallback>(dlsym(module, kRenderPluginDeviceEventName));
        auto renderEvent =
            reinterpret_cast<RenderPluginRenderEventCallback>(dlsym(module, kRenderPluginRenderEventName));
        registerRenderPlugin(module, deviceEvent, renderEvent);
    }
    return path;
}

void installRenderPluginServices() {
    // Starting from the current table keeps the services that others have set.
    GraphicsDevicePlatformServices device = getGraphicsDevicePlatformServices();
    device.issueRenderPluginEvent = issueRenderPluginEvent;
    device.notifyRenderPluginsOfDeviceEvent = notifyRenderPluginsOfDeviceEvent;
    setGraphicsDevicePlatformServices(&device);
    ShellServices shell = getShellServices();
    shell.notifyRenderPluginsOfDeviceEvent = notifyRenderPluginsOfDeviceEvent;
    shell.resolveNativeLibraryForScripts = resolveNativeLibraryForScripts;
    setShellServices(&shell);
    setScriptNativeLibraryResolver(resolveNativeLibraryForScripts);
}

} // namespace vireo
