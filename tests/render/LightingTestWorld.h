#pragma once
// The world of the lighting tests: the render test world with the light, light-probe, scene-render-
// settings, quality-level, texture and sprite classes, the light list, and lights made on entities of their
// own.

#include "render/RenderTestWorld.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/Texture2D.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/sprites/CameraFacingSprites.h"
#include "render/sprites/SpriteSetAsset.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

inline void lightingTestRegisterClasses() {
    renderTestRegisterClasses();
    registerLightClassRecord();
    registerLightProbeSetClass();
    registerSceneRenderSettingsClassRecord();
    registerGraphicsQualityLevelsClass();
    registerTexture2DClass();
    registerCubeTextureClass();
    registerSpriteSetAssetClass();
    registerCameraFacingSpriteManagerClass();
    // A class the lights' cookie checks refuse (with the material, shader and entity classes).
    registerMeshClass();
}

inline void lightingTestRegisterHandlers() {
    renderTestRegisterHandlers();
    registerLightMessageHandlers();
}

class LightingTestWorld : public RenderTestWorld {
protected:
    void SetUp() override {
        setGraphicsDevice(createNullGraphicsDevice());
        startEntityTestWorld(lightingTestRegisterClasses, lightingTestRegisterHandlers);
        startRenderLoop();
        createLightList();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 800.0f, 600.0f};
        setProjectRenderPath(kRenderPathForward);
        levels = produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered);
        setManagerInTable(kManagerSlotQualityLevels, levels);
    }
    void TearDown() override {
        setManagerInTable(kManagerSlotSceneRender, nullptr);
        setManagerInTable(kManagerSlotQualityLevels, nullptr);
        stopEntityTestWorld(stopRenderLoop);
        destroyLightList();
        destroyGraphicsDevice();
    }

    // A light at position; spot and directional lights are turned half a turn about y, so they shine down
    // world -z like the cameras of the render tests.
    static Light* makeLight(const char* name, int32_t type, const Vector3& position, float range,
                            int32_t shadows = kLightShadowsNone) {
        Entity* entity = makeEntity(name, position);
        transformOf(entity)->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
        auto* light =
            static_cast<Light*>(produceObject(Light::kClassId, 0, kMemLabelObject, kCreateRegistered));
        light->reset();
        light->setType(type);
        light->setRange(range);
        light->setShadowType(shadows);
        entity->attachComponent(light);
        return light;
    }

    static SceneRenderSettings* makeRenderSettings() {
        auto* settings = static_cast<SceneRenderSettings*>(
            produceObject(SceneRenderSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        settings->reset();
        setManagerInTable(kManagerSlotSceneRender, settings);
        return settings;
    }

    Object* levels = nullptr;
};

} // namespace vireo
