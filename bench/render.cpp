// The per-frame cost of the render loop over 10,000 renderers seen by one camera, most of them in
// view: culling the renderer scene into a visible set, building and sorting the render queue of the
// visible set, and the whole frame through the null device (cull, sort and the draws).
#include "core/entities/ComponentMessages.h"
#include "core/entities/Entity.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/lighting/QueuedRenderableRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/Material.h"
#include "scene/Camera.h"
#include "scene/CameraCulling.h"
#include "scene/CameraRendering.h"
#include "scene/RenderPaths.h"
#include "scene/RenderQueue.h"
#include "scene/Renderer.h"
#include "scene/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace vireo {
namespace {

constexpr int kRenderBenchRendererCount = 10000;
constexpr int32_t kRenderBenchRendererClassId = 232;

class RenderBenchRenderer : public Renderer {
public:
    RenderBenchRenderer(MemoryLabel label, ObjectCreationMode mode)
        : Renderer(kRendererKindMesh, label, mode) {}
    int32_t getClassId() const override { return kRenderBenchRendererClassId; }
    void updateLocalBounds() override { localBounds = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}}; }
    void drawSubMesh(int32_t subMeshIndex) override {
        drawMeshSubMesh(VertexInputBindings(), *mesh, subMeshIndex);
    }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(RenderBenchRenderer, label, label, mode);
    }
    Mesh* mesh = nullptr;
};

Entity* renderBenchEntity(const Vector3& position) {
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->reset();
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    transform->setLocalPosition(position);
    entity->attachComponent(transform);
    entity->activate();
    return entity;
}

struct RenderBenchWorld {
    Camera* camera = nullptr;
    Mesh mesh;

    RenderBenchWorld() {
        setMainThreadId(currentThreadId());
        initializeThreadAllocators();
        setGraphicsDevice(createNullGraphicsDevice());
        createClassRegistry();
        createObjectEventCallbackPool();
        registerEntityClass();
        registerComponentClass();
        registerTransformClass();
        registerEnableableComponentClass();
        registerRendererClass();
        registerCameraClassRecord();
        registerShaderClass();
        registerMaterialClass();
        addClassRecord(kRenderBenchRendererClassId, Renderer::kClassId, "RenderBenchRenderer",
                       sizeof(RenderBenchRenderer), &RenderBenchRenderer::create, false);
        runClassRegistrationCallbacks();
        initializeMessageSystem();
        registerRendererMessageHandlers();
        registerCameraMessagesAndRenames();
        finalizeMessageHandlers();
        createEntityLists();
        startRenderLoop();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 1280.0f, 720.0f};

        mesh.vertexBuffer = getGraphicsDevice()->createVertexBuffer();
        SubMeshRange range;
        range.indexCount = 36;
        range.vertexCount = 24;
        mesh.subMeshes.pushBack(range);

        // Four materials of two queues, so the sort has keys to compare.
        Material* materials[4];
        for (int i = 0; i < 4; ++i) {
            auto* shader =
                static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
            shader->renderQueue = i < 3 ? 2000 : 3000;
            materials[i] = static_cast<Material*>(
                produceObject(Material::kClassId, 0, kMemLabelObject, kCreateRegistered));
            materials[i]->setShader(shader);
        }

        Entity* cameraEntity = renderBenchEntity({0.0f, 0.0f, 0.0f});
        static_cast<Transform*>(cameraEntity->getTransform())->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
        camera = static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        cameraEntity->attachComponent(camera);

        // A 100 x 100 grid in front of the camera and spread sideways: some fall outside the frustum.
        for (int i = 0; i < kRenderBenchRendererCount; ++i) {
            const float x = static_cast<float>(i % 100) * 4.0f - 200.0f;
            const float z = -5.0f - static_cast<float>(i / 100) * 4.0f;
            Entity* entity = renderBenchEntity({x, static_cast<float>(i % 7) - 3.0f, z});
            auto* renderer = static_cast<RenderBenchRenderer*>(
                produceObject(kRenderBenchRendererClassId, 0, kMemLabelObject, kCreateRegistered));
            renderer->mesh = &mesh;
            renderer->setMaterial(materials[i % 4], 0);
            renderer->setSortingOrder(static_cast<int16_t>(i % 3));
            entity->attachComponent(renderer);
        }
        refreshRendererScene();
    }
};

RenderBenchWorld& renderBenchWorld() {
    static RenderBenchWorld world;
    return world;
}

void BM_CullTenThousandRenderers(benchmark::State& state) {
    RenderBenchWorld& world = renderBenchWorld();
    size_t visible = 0;
    for (auto _ : state) {
        VisibleSet set;
        set.init();
        world.camera->cull(set);
        visible = set.nodes.size();
        benchmark::DoNotOptimize(visible);
        set.destroy();
    }
    state.counters["visible"] = static_cast<double>(visible);
}
BENCHMARK(BM_CullTenThousandRenderers)->Unit(benchmark::kMicrosecond);

void BM_BuildAndSortQueueOfTenThousandRenderers(benchmark::State& state) {
    RenderBenchWorld& world = renderBenchWorld();
    VisibleSet set;
    set.init();
    world.camera->cull(set);
    RenderQueueBuildInput input;
    input.viewMatrix = world.camera->getWorldToCameraMatrix();
    input.cameraPosition = world.camera->getPosition();
    DrawRecordArray opaque(kMemLabelRenderQueue);
    DrawRecordArray transparent(kMemLabelRenderQueue);
    DynamicArray<PassSortEntry> entries(kMemLabelRenderQueue);
    for (auto _ : state) {
        buildRenderQueueItems(input, set, opaque, transparent);
        buildPassSortEntries(opaque, false, entries);
        std::sort(entries.begin(), entries.end(), PassSortOrder{opaque.data(), compareRenderItemsOpaque});
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["items"] = static_cast<double>(opaque.size() + transparent.size());
    set.destroy();
}
BENCHMARK(BM_BuildAndSortQueueOfTenThousandRenderers)->Unit(benchmark::kMicrosecond);

void BM_FrameOfTenThousandRenderers(benchmark::State& state) {
    renderBenchWorld();
    int32_t draws = 0;
    for (auto _ : state) {
        draws = renderCamerasForFrame().drawCalls;
        benchmark::DoNotOptimize(draws);
    }
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_FrameOfTenThousandRenderers)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
