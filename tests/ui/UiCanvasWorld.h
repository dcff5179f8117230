#pragma once
// The world of the UI canvas tests: the object model with the UI module's classes (their message handlers
// and the canvas manager), textures, meshes, sprites, cameras, and shaders and materials made from source,
// over a recording graphics device whose screen is 1280 x 720. Entities are made with a UiAnchoredRect
// (or a plain Transform) and activated by the test.

#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/TextureClasses.h"
#include "render/Camera.h"
#include "support/MaterialTestWorld.h"
#include "support/RecordingGraphicsDevice.h"
#include "ui/SpriteComponent.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiGroup.h"
#include "ui/canvas/UiModule.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

namespace vireo {

inline constexpr int32_t kUiTestScreenWidth = 1280;
inline constexpr int32_t kUiTestScreenHeight = 720;
// A shader of one plain pass for the canvas's materials.
inline constexpr char kUiTestShaderSource[] = "shader \"UiTest\" { alternative { pass { } } }\n";

class UiCanvasWorld : public ::testing::Test {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        device = createRecordingGraphicsDevice();
        setGraphicsDevice(device);
        device->setCurrentScreenSize(kUiTestScreenWidth, kUiTestScreenHeight);
        materials.start(&UiCanvasWorld::registerClasses, &runClassInitCallbacks);
    }
    void TearDown() override {
        materials.stop(&runClassCleanupCallbacks);
        destroyUiCanvasManager();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
    }
    static void registerClasses() {
        registerEnableableComponentClass();
        registerTextureClasses();
        registerMeshClass();
        registerSpriteAndMarkerClasses();
        registerSpriteComponentClass();
        registerCameraClass();
        registerUiModule(nullptr);
    }

    template <typename T> static T* make(int32_t classId) {
        auto* object = static_cast<T*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    // An inactive entity with a UiAnchoredRect (or a Transform), under parent when given.
    Entity* makeEntity(Entity* parent = nullptr, bool uiRect = true) {
        auto* entity = make<Entity>(Entity::kClassId);
        auto* transform = uiRect ? static_cast<Transform*>(make<UiAnchoredRect>(UiAnchoredRect::kClassId))
                                 : make<Transform>(Transform::kClassId);
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(transformOf(parent));
        }
        return entity;
    }
    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }
    static UiAnchoredRect* rectOf(Entity* entity) {
        return static_cast<UiAnchoredRect*>(entity->getTransform());
    }
    template <typename T> static T* add(Entity* entity, int32_t classId) {
        T* component = make<T>(classId);
        entity->attachComponent(component);
        return component;
    }
    // An active root canvas in mode on an entity of its own, refitted as a frame does.
    UiCanvas* makeRootCanvas(UiCanvasSpaceMode mode, Entity** outEntity = nullptr) {
        Entity* entity = makeEntity();
        auto* canvas = add<UiCanvas>(entity, UiCanvas::kClassId);
        canvas->spaceMode = mode;
        entity->activate();
        // The frame's refit pass fits the root to the screen.
        getUiCanvasManager()->refitCanvases();
        if (outEntity != nullptr) {
            *outEntity = entity;
        }
        return canvas;
    }
    Material* makeMaterial() {
        Shader* shader = materials.shaderFromSource(kUiTestShaderSource);
        return shader != nullptr ? materials.materialFor(shader) : nullptr;
    }

    RecordingGraphicsDevice* device = nullptr;
    MaterialTestWorld materials;
};

// Four vertices of a white quad from (x, y) of size (w, h) at z 0.
inline void makeUiQuad(UiVertex out[4], float x, float y, float w, float h) {
    const Vector2 corners[4] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    for (int i = 0; i < 4; ++i) {
        out[i] = UiVertex{};
        out[i].position = Vector3{corners[i].x, corners[i].y, 0.0f};
        out[i].normal = Vector3{0.0f, 0.0f, -1.0f};
        for (uint8_t& c : out[i].color) {
            c = 255;
        }
        out[i].uv0 = Vector2{i >= 2 ? 1.0f : 0.0f, (i == 1 || i == 2) ? 1.0f : 0.0f};
        out[i].tangent = Vector4{1.0f, 0.0f, 0.0f, -1.0f};
    }
}

} // namespace vireo
