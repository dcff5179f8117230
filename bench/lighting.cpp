// The per-frame CPU cost of one camera's light work over 10,000 renderers and 64 lights (one shadowed
// directional light, point and spot lights spread through the view and around it): light culling, the
// per-renderer light lists and the forward light assignment of every visible renderer, against a
// brute-force reference in the same run that tests every renderer's eight corners against the view and
// every light against every visible renderer, then sorts each renderer's lights by importance.
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/Renderer.h"
#include "render/lighting/ForwardLighting.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightCulling.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr int kLightingBenchRendererCount = 10000;
constexpr int kLightingBenchLightCount = 64;

Entity* lightingBenchEntity(const Vector3& position) {
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->reset();
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    transform->setLocalPosition(position);
    // Half a turn about y: cameras and lights look down world -z.
    transform->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
    entity->attachComponent(transform);
    entity->activate();
    return entity;
}

struct LightingBenchRenderer {
    CenterExtentBox world;
    Matrix4x4 localToWorld;
};

struct LightingBenchWorld {
    Camera* camera = nullptr;
    std::vector<Light*> lights;
    std::vector<LightingBenchRenderer> renderers;

    LightingBenchWorld() {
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
        registerLightClassRecord();
        runClassRegistrationCallbacks();
        initializeMessageSystem();
        registerRendererMessageHandlers();
        registerCameraMessagesAndRenames();
        registerLightMessageHandlers();
        finalizeMessageHandlers();
        createEntityLists();
        startRenderLoop();
        createLightList();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 1280.0f, 720.0f};

        Entity* cameraEntity = lightingBenchEntity({0.0f, 0.0f, 0.0f});
        camera = static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        camera->farClip = 200.0f;
        cameraEntity->attachComponent(camera);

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
        // A 100 x 100 grid of boxes ahead of the camera, wider than the view.
        for (int i = 0; i < kLightingBenchRendererCount; ++i) {
            const Vector3 center{static_cast<float>(i % 100) * 3.0f - 150.0f,
                                 static_cast<float>(i % 5) - 2.0f,
                                 -2.0f - static_cast<float>(i / 100) * 2.0f};
            LightingBenchRenderer renderer;
            renderer.world = {center, {0.5f, 0.5f, 0.5f}};
            renderer.localToWorld.setTranslation(center);
            renderers.push_back(renderer);
        }
    }
};

LightingBenchWorld& lightingBenchWorld() {
    static LightingBenchWorld world;
    return world;
}

// The engine's frame: the renderers in view, the culled lights, each visible renderer's light list and
// its forward lighting data.
[[gnu::noinline]] size_t engineFrame(LightingBenchWorld& world, const CameraCullingParameters& cameraData,
                                     ActiveLightList& active, DynamicArray<int32_t>& indices,
                                     DynamicArray<uint64_t>& buffer) {
    cullLightsForCamera(cameraData.viewPlanes, 6, cameraData, active);
    indices.clear();
    buffer.clear();
    size_t assigned = 0;
    const CenterExtentBox local{{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}};
    ForwardLightingObject object;
    object.localBounds = local;
    for (const LightingBenchRenderer& renderer : world.renderers) {
        if (!boxInsidePlanesFast(renderer.world, cameraData.viewPlanes, 6)) {
            continue;
        }
        const size_t start = indices.size();
        collectLightsForRenderer(active, renderer.world, local, renderer.localToWorld, 1.0f,
                                 kRendererKindMesh, 1u, false, false, indices);
        object.worldBounds = renderer.world;
        const size_t offset = buildForwardLightingData(
            buffer, indices.data() + start, static_cast<int32_t>(indices.size() - start), active, object,
            false, false, 4, {0.2f, 0.2f, 0.2f, 1.0f}, false, false);
        assigned += static_cast<size_t>(forwardLightingDataAt(buffer, offset)->pixelLightCount);
    }
    return assigned;
}

bool bruteBoxInView(const CenterExtentBox& box, const Plane* planes) {
    for (int p = 0; p < 6; ++p) {
        bool anyInside = false;
        for (int c = 0; c < 8; ++c) {
            const Vector3 corner{box.center.x + ((c & 1) ? box.extent.x : -box.extent.x),
                                 box.center.y + ((c & 2) ? box.extent.y : -box.extent.y),
                                 box.center.z + ((c & 4) ? box.extent.z : -box.extent.z)};
            if (dotVector3(planes[p].normal, corner) + planes[p].d >= 0.0f) {
                anyInside = true;
                break;
            }
        }
        if (!anyInside) {
            return false;
        }
    }
    return true;
}

// The reference: every renderer against the view by its corners, every light against every visible
// renderer by its reach, and each renderer's lights sorted by importance (the four brightest per pixel).
[[gnu::noinline]] size_t bruteForceFrame(const LightingBenchWorld& world, const Plane* planes,
                                         std::vector<SortedLight>& scratch) {
    size_t assigned = 0;
    for (const LightingBenchRenderer& renderer : world.renderers) {
        if (!bruteBoxInView(renderer.world, planes)) {
            continue;
        }
        scratch.clear();
        for (size_t l = 0; l < world.lights.size(); ++l) {
            const Light& light = *world.lights[l];
            if (light.type != kLightDirectional) {
                const float reach =
                    light.type == kLightSpot ? light.range * light.spotInverseCosine : light.range;
                float d2 = 0.0f;
                const float p[3] = {light.worldPosition.x, light.worldPosition.y, light.worldPosition.z};
                const float c[3] = {renderer.world.center.x, renderer.world.center.y,
                                    renderer.world.center.z};
                const float e[3] = {renderer.world.extent.x, renderer.world.extent.y,
                                    renderer.world.extent.z};
                for (int k = 0; k < 3; ++k) {
                    const float d = std::fabs(p[k] - c[k]) - e[k];
                    d2 += d > 0.0f ? d * d : 0.0f;
                }
                if (d2 >= reach * reach) {
                    continue;
                }
            }
            scratch.push_back({static_cast<int32_t>(l), lightImportance(light, renderer.world.center)});
        }
        std::sort(scratch.begin(), scratch.end(),
                  [](const SortedLight& a, const SortedLight& b) { return a.key > b.key; });
        assigned += std::min<size_t>(scratch.size(), 4);
    }
    return assigned;
}

void BM_CullAndAssignLightsAgainstBruteForce(benchmark::State& state) {
    LightingBenchWorld& world = lightingBenchWorld();
    CameraCullingParameters cameraData;
    computeCameraCullingParameters(*world.camera, world.camera->getPosition(), nullptr, -1, false, nullptr,
                                   cameraData);
    ActiveLightList active;
    DynamicArray<int32_t> indices(kMemLabelTemp);
    DynamicArray<uint64_t> buffer(kMemLabelTemp);
    std::vector<SortedLight> scratch;
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{};
    Clock::duration bruteTime{};
    size_t engineAssigned = 0;
    size_t bruteAssigned = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        engineAssigned = engineFrame(world, cameraData, active, indices, buffer);
        const Clock::time_point b = Clock::now();
        bruteAssigned = bruteForceFrame(world, cameraData.viewPlanes, scratch);
        const Clock::time_point c = Clock::now();
        engineTime += b - a;
        bruteTime += c - b;
        benchmark::DoNotOptimize(engineAssigned);
        benchmark::DoNotOptimize(bruteAssigned);
    }
    const double frames = static_cast<double>(state.iterations());
    const double engineMs = std::chrono::duration<double, std::milli>(engineTime).count() / frames;
    const double bruteMs = std::chrono::duration<double, std::milli>(bruteTime).count() / frames;
    state.counters["engineMsPerFrame"] = engineMs;
    state.counters["bruteForceMsPerFrame"] = bruteMs;
    state.counters["bruteForceToEngineRatio"] = engineMs > 0.0 ? bruteMs / engineMs : 0.0;
    state.counters["activeLights"] = static_cast<double>(active.lights.size());
    state.counters["perPixelAssignments"] = static_cast<double>(engineAssigned);
    state.counters["bruteForcePerPixelAssignments"] = static_cast<double>(bruteAssigned);
}
BENCHMARK(BM_CullAndAssignLightsAgainstBruteForce)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
