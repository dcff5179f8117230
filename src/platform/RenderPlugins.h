#pragma once
// Render plug-ins: native libraries that the program loaded for the scripts and that want to hear of the
// graphics device. Each registered plug-in may have a device-event callback (told when a back end creates
// its device, 0, destroys it, 1, or resets it, 2 before and 3 after) and a render-event callback (run with
// an event id between two operations of the real device). Plug-ins stay registered for the life of the
// process; the record list is not locked (registration on the main thread, events on the device's).

#include <cstdint>

namespace vireo {

using RenderPluginDeviceEventCallback = int32_t (*)(void* nativeDevice, int32_t rendererType, int32_t event);
using RenderPluginRenderEventCallback = void (*)(int32_t eventId);

inline constexpr int32_t kRenderPluginDeviceCreated = 0;
inline constexpr int32_t kRenderPluginDeviceDestroyed = 1;

// Adds the plug-in of the module once (a module registered already is left as it is). When a graphics
// device exists, the new plug-in is told of it at once (event 0), so a plug-in loaded late still learns of
// the device.
void registerRenderPlugin(void* module, RenderPluginDeviceEventCallback deviceEvent,
                          RenderPluginRenderEventCallback renderEvent);
// Every device-event callback in registration order with the three values; the result of the last one
// called, 0 when none was.
int32_t notifyRenderPluginsOfDeviceEvent(void* nativeDevice, int32_t rendererType, int32_t event);
// Every render-event callback in registration order, each between the real device's before and after
// plug-in operations; nothing without a graphics device.
void issueRenderPluginEvent(int32_t eventId);
// The registered plug-ins.
int32_t getRenderPluginCount();

// The two entry points a plug-in library may export (either, both or neither).
inline constexpr char kRenderPluginDeviceEventName[] = "VireoPluginDeviceEvent";
inline constexpr char kRenderPluginRenderEventName[] = "VireoPluginRenderEvent";

// The library at path, loaded for the life of the process (null, with a report, when it cannot be).
void* loadPluginLibrary(const char* path);
// The resolver the managed runtime asks for a native library of the scripts: the library's path in the
// data folder's plug-in folder when it is there, loaded and registered as a render plug-in (also when it
// exports neither entry point: its callbacks are then empty); the name itself, with nothing loaded, when no
// such file exists or the name holds a '/' (the runtime then loads the name its own way); null for a null
// name.
const char* resolveNativeLibraryForScripts(const char* name);
// Hands the two event functions to the graphics device's service table and to the shell's, and the
// resolver to the shell and to the script runtime.
void installRenderPluginServices();

} // namespace vireo
