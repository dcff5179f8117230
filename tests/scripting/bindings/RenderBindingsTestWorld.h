#pragma once
// The world of the render-object binding tests: the script component world with the camera, light,
// projector, sky override, visibility, light-probe, material, scene-render-settings, quality-level,
// lightmap and render-texture classes, the recording graphics device, the render loop's registries and the
// light list, and every binding unit of lights, cameras, render settings and rendering objects installed.

#include "platform/ShellBindingTable.h"
#include "scripting/bindings/CameraBindings.h"
#include "scripting/bindings/LightBindings.h"
#include "scripting/bindings/PropertyBlockBindings.h"
#include "scripting/bindings/RenderingBindings.h"
#include "scripting/bindings/ScreenBindings.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/LightmapTable.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/MaterialProjector.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/lighting/SkyDrawing.h"
#include "render/lighting/VisibilityPortals.h"
#include "render/sprites/SpriteSetAsset.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/RecordingGraphicsDevice.h"
#include "world/entities/ManagerTable.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <string>
#include <vector>

namespace vireo {

inline void renderBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, nullptr, nullptr, nullptr);
    registerCameraClassRecord();
    registerLightClassRecord();
    registerMaterialProjectorClass();
    registerSkyMaterialOverrideClass();
    registerVisibilityPortalClass();
    registerVisibilityBoxVolumeClass();
    registerLightProbeSetClass();
    registerShaderClass();
    registerMaterialClass();
    registerSceneRenderSettingsClassRecord();
    registerGraphicsQualityLevelsClass();
    registerLightmapTableClass();
    registerTexture2DClass();
    // The image effects' targets reach scripts as render textures.
    registerRenderTargetTextureClass();
    registerSpriteSetAssetClass();
}

class RenderBindingsTestWorld : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        device = createRecordingGraphicsDevice();
        setGraphicsDevice(device);
        registerScriptAssets = classRegistration;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        registerLightMessageHandlers();
        registerCameraMessagesAndRenames();
        startRenderLoop();
        createLightList();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 800.0f, 600.0f};
        installShellBindingServices();
        registerAllScriptBindings();
    }
    void TearDown() override {
        for (int32_t id : made) {
            if (Object* live = ObjectReference::resolve(id)) {
                destroyObject(live);
            }
        }
        made.clear();
        setManagerInTable(kManagerSlotSceneRender, nullptr);
        setManagerInTable(kManagerSlotQualityLevels, nullptr);
        setManagerInTable(kManagerSlotLightmaps, nullptr);
        ScriptComponentTestWorld::TearDown();
        destroyLightList();
        stopRenderLoop();
        destroyGraphicsDevice();
    }

    // A component of the class on a new active entity of its own.
    template <typename T> T* makeComponent() {
        Entity* entity = makeEntity(false);
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        entity->activate();
        made.push_back(entity->getInstanceId());
        return component;
    }

    // A manager object put into its slot of the manager table.
    template <typename T> T* makeManager(int32_t slot) {
        auto* manager = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(slot, manager);
        made.push_back(manager->getInstanceId());
        return manager;
    }

    template <typename T> T* makeAsset() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        made.push_back(object->getInstanceId());
        return object;
    }

    static std::string probe(const char* probes, const char* method, void** arguments, int32_t count) {
        return scriptingTestText(scriptingTestInvoke(scriptingTestMethod(probes, method, count), arguments));
    }

    // The classes the world registers; a fixture that needs more sets its own before SetUp.
    void (*classRegistration)() = renderBindingsTestRegisterClasses;
    RecordingGraphicsDevice* device = nullptr;
    // Instance ids of what the test made, destroyed at tear-down when still alive.
    std::vector<int32_t> made;
};

} // namespace vireo
