#pragma once
// The world of the renderer, camera and render-loop tests: the entity test world with the renderer,
// camera, shader and material classes and a mesh renderer of the tests' own, the null graphics device,
// the renderer scene and the camera registry. Every mesh renderer draws a 12-triangle box through the null
// device's vertex buffer and records its tag and sub-mesh in draw order.

#include "support/EntityTestWorld.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderPassState.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/DetailLevelGroup.h"
#include "render/Renderer.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/RendererScene.h"
#include "render/lighting/SceneRenderSettings.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

inline constexpr int32_t kRenderTestMeshRendererClassId = 231;

// What the mesh renderers drew, in order: "tag" or "tag:subMesh" for sub-meshes other than 0.
inline std::vector<std::string>& renderTestDrawLog() {
    static std::vector<std::string> log;
    return log;
}

class RenderTestMeshRenderer : public Renderer {
public:
    RenderTestMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
        : Renderer(kRendererKindMesh, label, mode) {
        mesh.localBounds = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}};
        if (GraphicsDevice* device = getGraphicsDevice()) {
            mesh.gpuBuffer = device->createVertexBuffer();
        }
        // Unreadable: the mesh draws from the buffer it has (it holds no vertices to upload).
        mesh.isReadable = 0;
        mesh.subMeshes.clear();
        for (uint32_t i = 0; i < 3; ++i) {
            SubMesh range;
            range.firstByte = i * 72;
            range.indexCount = 36;
            range.vertexCount = 24;
            mesh.subMeshes.pushBack(range);
        }
    }
    ~RenderTestMeshRenderer() override {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->deleteVertexBuffer(mesh.gpuBuffer);
        }
        mesh.gpuBuffer = nullptr;
    }
    int32_t getClassId() const override { return kRenderTestMeshRendererClassId; }

    void updateLocalBounds() override { localBounds = mesh.localBounds; }
    void drawSubMesh(int32_t subMeshIndex) override {
        renderTestDrawLog().push_back(subMeshIndex == 0 ? tag : tag + ":" + std::to_string(subMeshIndex));
        drawMeshSubMesh(VertexInputBindings(), mesh, subMeshIndex);
    }
    float getDistanceBias() const override { return distanceBias; }
    int32_t getBatchKey() const override { return batchKey; }

    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(RenderTestMeshRenderer, label, label, mode);
    }

    Mesh mesh{kMemLabelMeshData, kCreateRegistered};
    std::string tag;
    float distanceBias = 0.0f;
    int32_t batchKey = 0;
};

inline void renderTestRegisterClasses() {
    registerEnableableComponentClass();
    registerRendererClass();
    registerCameraClassRecord();
    registerShaderClass();
    registerMaterialClass();
    addClassRecord(DetailLevelGroup::kClassId, Component::kClassId, DetailLevelGroup::kClassName,
                   sizeof(DetailLevelGroup), createDetailLevelGroup, false);
    addClassRecord(kRenderTestMeshRendererClassId, Renderer::kClassId, "RenderTestMeshRenderer",
                   sizeof(RenderTestMeshRenderer), &RenderTestMeshRenderer::create, false);
}

inline void renderTestRegisterHandlers() {
    registerRendererMessageHandlers();
    registerCameraMessagesAndRenames();
    registerDetailLevelGroupMessageHandlers();
}

// The fixture base of the render tests.
class RenderTestWorld : public testing::Test {
protected:
    void SetUp() override {
        setGraphicsDevice(createNullGraphicsDevice());
        startEntityTestWorld(renderTestRegisterClasses, renderTestRegisterHandlers);
        startRenderLoop();
        createDetailLevelGroupTable();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 800.0f, 600.0f};
        SortingLayers::reset();
        setProjectRenderPath(kRenderPathForward);
        setRenderQueueBatchKeysEnabled(true);
        renderTestDrawLog().clear();
        resetSceneFog();
    }
    // Fog is process-wide: a test that turned it on must not leave it on for the next.
    static void resetSceneFog() {
        getSceneFogConstants() = SceneFogConstants();
        setSceneFogMode(0);
    }
    void TearDown() override {
        stopEntityTestWorld(stopRenderLoop);
        destroyDetailLevelGroupTable();
        destroyGraphicsDevice();
        SortingLayers::reset();
        renderTestDrawLog().clear();
        resetSceneFog();
    }

    // An active entity with a transform at position.
    static Entity* makeEntity(const char* name, const Vector3& position, uint32_t layer = 0) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        entity->setLayer(layer);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        transform->setLocalPosition(position);
        entity->attachComponent(transform);
        entity->activate();
        return entity;
    }
    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }

    // A camera looking down world -z: a transform looks along its +z, so the camera is turned half a turn
    // about y.
    static Camera* makeCamera(const char* name, const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        Entity* entity = makeEntity(name, position);
        transformOf(entity)->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
        auto* camera =
            static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        entity->attachComponent(camera);
        return camera;
    }

    static RenderTestMeshRenderer* makeRenderer(const char* tag, const Vector3& position,
                                                Material* material = nullptr, uint32_t layer = 0) {
        Entity* entity = makeEntity(tag, position, layer);
        auto* renderer = static_cast<RenderTestMeshRenderer*>(
            produceObject(kRenderTestMeshRendererClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->tag = tag;
        renderer->setMaterial(material, 0);
        entity->attachComponent(renderer);
        return renderer;
    }

    static Shader* makeShader(int32_t queue, int32_t passCount = 1) {
        // A new shader starts on the default shader's compiled form: made first, so that every shader of a
        // test has it, whichever test ran before.
        (void)getDefaultShader();
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // More than one pass: a source of that many plain passes, so that each pass can be prepared.
        if (passCount > 1) {
            std::string source = "shader \"Test/Passes\" { alternative {";
            for (int32_t i = 0; i < passCount; ++i) {
                source += " pass { lighting off }";
            }
            source += " } }";
            shader->setSource(String(source.c_str()));
        }
        shader->renderQueue = queue;
        shader->subShaders[0].passCount = passCount;
        return shader;
    }
    static Material* makeMaterial(Shader* shader, int32_t customQueue = -1) {
        auto* material =
            static_cast<Material*>(produceObject(Material::kClassId, 0, kMemLabelObject, kCreateRegistered));
        material->setShader(shader);
        material->customRenderQueue = customQueue;
        return material;
    }
};

} // namespace vireo
