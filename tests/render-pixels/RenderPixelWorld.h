#pragma once
// The world of the render layer's pixel tests: the desktop OpenGL device on Mesa drawing into the
// fixture's framebuffer object (the device's back buffer), the shader program back ends, the material
// test world with the camera, renderer and render-texture classes, and the render loop (the renderer
// scene, the camera registry, the pool of temporaries) over a 64 x 48 window. The same world stands on
// another device's fixture of that size (one with a device, readBack and pixelAt) through
// RenderPixelWorldOn.

#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/Renderer.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/SkyDrawing.h"
#include "support/MaterialTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

namespace vireo {

inline void renderPixelRegisterClasses() {
    registerEnableableComponentClass();
    registerRendererClass();
    registerCameraClassRecord();
    registerRenderTargetTextureClass();
    registerSkyMaterialOverrideClass();
}

inline void renderPixelRegisterHandlers() {
    registerRendererMessageHandlers();
    registerCameraMessagesAndRenames();
}

template <typename DeviceFixture> class RenderPixelWorldOn : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_NE(this->device, nullptr);
        this->device->setScreenSize(kWidth, kHeight);
        this->device->setViewport(0, 0, kWidth, kHeight);
        installOpenGLShaderBackEnds();
        previous = getGraphicsDevice();
        setGraphicsDevice(this->device);
        world.start(registerClasses, registerHandlers);
        startRenderLoop();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, static_cast<float>(kWidth),
                                                     static_cast<float>(kHeight)};
        setProjectRenderPath(kRenderPathForward);
    }
    void TearDown() override {
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        world.stop(stopStep);
        setGraphicsDevice(previous);
        DeviceFixture::TearDown();
    }

    // An active entity whose transform sits at position.
    static Entity* makeEntity(const char* name, const Vector3& position) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        transform->setLocalPosition(position);
        entity->attachComponent(transform);
        entity->activate();
        return entity;
    }

    // A camera on an entity at position, turned half a turn about y so that it looks down world -z.
    static Camera* makeCamera(const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        Entity* entity = makeEntity("camera", position);
        static_cast<Transform*>(entity->getTransform())->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
        auto* camera =
            static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        entity->attachComponent(camera);
        return camera;
    }

    MaterialTestWorld world;
    GraphicsDevice* previous = nullptr;
    // A fixture with classes of its own sets these before its set-up runs (they include the defaults).
    void (*registerClasses)() = renderPixelRegisterClasses;
    void (*registerHandlers)() = renderPixelRegisterHandlers;
    // Run once the world's objects are gone (a fixture whose classes clean up after themselves adds that).
    void (*stopStep)() = stopRenderLoop;
};

using RenderPixelWorld = RenderPixelWorldOn<OpenGLDeviceFixture>;

} // namespace vireo
