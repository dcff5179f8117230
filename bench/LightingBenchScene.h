#pragma once
// The scene of the lighting benchmarks, shared by the CPU benchmarks of one camera's light and queue work
// (lighting.cpp) and the full render on Mesa (litscene.cpp): a camera at the origin looking down world -z
// with its far plane at 200 units, 64 lights (the first directional with soft shadows, then spot and point
// lights spread through the view and around it, from a fixed seed) and a 100 x 100 grid of unit boxes ahead
// of the camera, wider than the view. The render loop benchmarks (render.cpp) build their own grid from the
// same classes, entities and materials.

#include "core/objects/ClassRegistry.h"
#include "gfx/shaders/Material.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "render/Camera.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cstdint>
#include <vector>

namespace vireo {

inline constexpr int kLightingBenchRendererCount = 10000;
inline constexpr int kLightingBenchLightCount = 64;
inline constexpr float kLightingBenchFarClip = 200.0f;

// The classes every lighting benchmark's scene is made of: entities, transforms, renderers, cameras,
// shaders, materials, lights and the quality levels. Each benchmark registers its own after these.
inline void lightingBenchRegisterSceneClasses() {
    registerEntityClass();
    registerComponentClass();
    registerTransformClass();
    registerEnableableComponentClass();
    registerRendererClass();
    registerCameraClassRecord();
    registerShaderClass();
    registerMaterialClass();
    registerLightClassRecord();
    registerGraphicsQualityLevelsClass();
}

// The message handlers of those classes, after the message system is initialised.
inline void lightingBenchRegisterSceneHandlers() {
    registerRendererMessageHandlers();
    registerCameraMessagesAndRenames();
    registerLightMessageHandlers();
}

// Half a turn about y: a camera or light so turned looks down world -z.
inline constexpr Quaternion kLightingBenchFacingMinusZ{0.0f, 1.0f, 0.0f, 0.0f};

// An active entity at position, turned by rotation.
inline Entity* lightingBenchEntity(const Vector3& position,
                                   const Quaternion& rotation = kLightingBenchFacingMinusZ) {
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->reset();
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    transform->setLocalPosition(position);
    transform->setLocalRotation(rotation);
    entity->attachComponent(transform);
    entity->activate();
    return entity;
}

// Four materials of two queues (three opaque, one transparent), so that a queue's sort has keys to compare.
inline void lightingBenchMaterials(Material* out[4]) {
    for (int i = 0; i < 4; ++i) {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->renderQueue = i < 3 ? 2000 : 3000;
        out[i] =
            static_cast<Material*>(produceObject(Material::kClassId, 0, kMemLabelObject, kCreateRegistered));
        out[i]->setShader(shader);
    }
}

inline Camera* lightingBenchCamera() {
    Entity* entity = lightingBenchEntity({0.0f, 0.0f, 0.0f});
    auto* camera =
        static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
    camera->reset();
    camera->farClip = kLightingBenchFarClip;
    entity->attachComponent(camera);
    return camera;
}

// The lights, each on an entity of its own.
inline std::vector<Light*> lightingBenchLights() {
    std::vector<Light*> lights;
    uint32_t seed = 12345u;
    auto next = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < kLightingBenchLightCount; ++i) {
        const int32_t type = i == 0 ? kLightDirectional : (i % 3 == 0 ? kLightSpot : kLightPoint);
        Entity* entity =
            lightingBenchEntity({next(-120.0f, 120.0f), next(-20.0f, 20.0f), next(-200.0f, 10.0f)});
        auto* light =
            static_cast<Light*>(produceObject(Light::kClassId, 0, kMemLabelObject, kCreateRegistered));
        light->reset();
        light->setType(type);
        light->setRange(next(4.0f, 20.0f));
        light->setSpotAngle(next(20.0f, 90.0f));
        light->setIntensity(next(0.5f, 2.0f));
        light->setShadowType(i == 0 ? kLightShadowsSoft : kLightShadowsNone);
        entity->attachComponent(light);
        lights.push_back(light);
    }
    return lights;
}

// The centre of box i of the grid.
inline Vector3 lightingBenchBoxCenter(int i) {
    return {static_cast<float>(i % 100) * 3.0f - 150.0f, static_cast<float>(i % 5) - 2.0f,
            -2.0f - static_cast<float>(i / 100) * 2.0f};
}

} // namespace vireo
