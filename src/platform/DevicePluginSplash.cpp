#include "platform/DevicePluginSplash.h"

#include "core/containers/String.h"
#include "math/Color.h"
#include "platform/RenderPlugins.h"
#include "render/Camera.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "resources/RuntimeOptions.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ScriptEntityOperations.h"
#include "scripting/ScriptRuntimeSupport.h"
#include "world/Transform.h"
#include "world/components/ComponentAddition.h"
#include "world/components/ObjectDestruction.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

struct DevicePluginState {
    bool setUp = false;
    bool ready = false;
    ManagedClass* gate = nullptr;
    ManagedClass* view = nullptr;
    ManagedClass* camera = nullptr;
    int32_t checksLeft = kDevicePluginSplashChecks;
};
DevicePluginState g_devicePlugin;

void devicePluginSetUp() {
    DevicePluginState& state = g_devicePlugin;
    if (state.setUp || !isDevicePluginEnabled()) {
        return;
    }
    state.setUp = true;
    resolveNativeLibraryForScripts(kDevicePluginScriptLibraryName);
    state.gate = findLoadedManagedClassByName(String(kDevicePluginGateClassName));
    state.view = findLoadedManagedClassByName(String(kDevicePluginViewClassName));
    state.camera = findLoadedManagedClassByName(String(kDevicePluginCameraClassName));
    state.ready = state.gate != nullptr && state.view != nullptr && state.camera != nullptr;
}

// The gate's answer; an exception (reported by the call) or a missing method counts as not holding.
bool devicePluginGateHolds() {
    ManagedObject* answer =
        invokeStaticManagedMethodByNameQuietly(g_devicePlugin.gate, kDevicePluginGateMethodName, nullptr);
    const void* value = answer != nullptr ? unboxManagedValue(answer) : nullptr;
    return value != nullptr && *static_cast<const uint8_t*>(value) != 0;
}

} // namespace

bool isDevicePluginEnabled() {
    const RuntimeOptions* options = getRuntimeOptions();
    return options != nullptr && options->getSwitch15();
}

bool isDevicePluginReady() {
    devicePluginSetUp();
    return isDevicePluginEnabled() && g_devicePlugin.ready;
}

bool isDevicePluginSplashDone() {
    if (!isDevicePluginReady()) {
        return false;
    }
    DevicePluginState& state = g_devicePlugin;
    if (state.checksLeft > 0 && !devicePluginGateHolds()) {
        --state.checksLeft;
    }
    return state.checksLeft == 0;
}

Entity* createDevicePluginSplash() {
    if (!isDevicePluginReady()) {
        return nullptr;
    }
    Entity* entity =
        createEntityWithComponents(kDevicePluginSplashEntityName, Transform::kClassName, nullptr);
    if (entity == nullptr) {
        return nullptr;
    }
    for (ManagedClass* script : {g_devicePlugin.view, g_devicePlugin.camera}) {
        String message;
        if (addComponentWithRequirements(entity, kScriptComponentClassId, script, message) == nullptr) {
            destroyEntityHierarchy(entity);
            return nullptr;
        }
    }
    return entity;
}

void setCameraBackgroundsForDevicePlugin(const ColorRGBA& colour) {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (registry == nullptr || !isDevicePluginReady()) {
        return;
    }
    for (Camera* camera : registry->screenCameras) {
        camera->setBackgroundColor(colour);
    }
}

void resetDevicePluginState() {
    g_devicePlugin = DevicePluginState{};
}

} // namespace vireo
