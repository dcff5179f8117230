// The per-frame CPU cost of one camera's light work over 10,000 renderers and 64 lights (one shadowed
// directional light, point and spot lights spread through the view and around it): light culling, the
// per-renderer light lists and the forward light assignment of every visible renderer, against a
// brute-force reference in the same run that tests every renderer's eight corners against the view and
// every light against every visible renderer, then sorts each renderer's lights by importance.
//
// The second benchmark is one camera's whole CPU work per frame over 10,000 scene renderers and the same
// lights, the directional one shadowed with four splits: the camera's cull of the renderer scene with its
// light culling, per-renderer light lists and shadow casters; the forward light assignment of every
// visible renderer; the four splits fitted over the casters and each caster given its splits; the render
// queue built and sorted. Its brute-force reference does the same work plainly: every renderer's eight
// corners against the view, every light against every visible renderer by its reach, each renderer's
// lights sorted by importance, every caster against every split's depth range, and std::sort of the
// visible renderers. bruteForceToEngineRatio above 1: the engine is that many times faster.
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRendering.h"
#include "render/RenderPaths.h"
#include "render/RenderQueue.h"
#include "render/Renderer.h"
#include "render/lighting/ForwardLighting.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightCulling.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/ShadowSplits.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr int kLightingBenchRendererCount = 10000;
constexpr int kLightingBenchLightCount = 64;
constexpr int32_t kFrameBenchRendererClassId = 233;

class FrameBenchRenderer : public Renderer {
public:
    FrameBenchRenderer(MemoryLabel label, ObjectCreationMode mode)
        : Renderer(kRendererKindMesh, label, mode) {}
    int32_t getClassId() const override { return kFrameBenchRendererClassId; }
    void updateLocalBounds() override { localBounds = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}}; }
    // The frame's CPU work is measured; nothing is drawn.
    void drawSubMesh(int32_t) override {}
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(FrameBenchRenderer, label, label, mode);
    }
};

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
    // The same boxes as scene renderers, for the camera frame.
    std::vector<FrameBenchRenderer*> sceneRenderers;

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
        registerGraphicsQualityLevelsClass();
        addClassRecord(kFrameBenchRendererClassId, Renderer::kClassId, "FrameBenchRenderer",
                       sizeof(FrameBenchRenderer), &FrameBenchRenderer::create, false);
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
        // Shadows on, four splits over 150 units.
        setManagerInTable(kManagerSlotQualityLevels, produceObject(GraphicsQualityLevels::kClassId, 0,
                                                                   kMemLabelObject, kCreateRegistered));
        QualityLevel* level = getGraphicsQualityLevels()->currentLevel();
        level->shadowQuality = 2;
        level->shadowSplitCount = 4;
        level->shadowRange = 150.0f;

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
        addSceneRenderers();
    }

    // Four materials of two queues, so that the queue's sort has keys to compare.
    void addSceneRenderers() {
        Material* materials[4];
        for (int i = 0; i < 4; ++i) {
            auto* shader =
                static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
            shader->renderQueue = i < 3 ? 2000 : 3000;
            materials[i] = static_cast<Material*>(
                produceObject(Material::kClassId, 0, kMemLabelObject, kCreateRegistered));
            materials[i]->setShader(shader);
        }
        for (size_t i = 0; i < renderers.size(); ++i) {
            Entity* entity = lightingBenchEntity(renderers[i].world.center);
            auto* renderer = static_cast<FrameBenchRenderer*>(
                produceObject(kFrameBenchRendererClassId, 0, kMemLabelObject, kCreateRegistered));
            renderer->setMaterial(materials[i % 4], 0);
            entity->attachComponent(renderer);
            sceneRenderers.push_back(renderer);
        }
        refreshRendererScene();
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

// The engine's and the reference's milliseconds per frame and their ratio (above 1: the engine is faster).
void lightingBenchReportTimes(benchmark::State& state, std::chrono::steady_clock::duration engineTime,
                              std::chrono::steady_clock::duration bruteTime) {
    const double frames = static_cast<double>(state.iterations());
    const double engineMs = std::chrono::duration<double, std::milli>(engineTime).count() / frames;
    const double bruteMs = std::chrono::duration<double, std::milli>(bruteTime).count() / frames;
    state.counters["engineMsPerFrame"] = engineMs;
    state.counters["bruteForceMsPerFrame"] = bruteMs;
    state.counters["bruteForceToEngineRatio"] = engineMs > 0.0 ? bruteMs / engineMs : 0.0;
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
    lightingBenchReportTimes(state, engineTime, bruteTime);
    state.counters["activeLights"] = static_cast<double>(active.lights.size());
    state.counters["perPixelAssignments"] = static_cast<double>(engineAssigned);
    state.counters["bruteForcePerPixelAssignments"] = static_cast<double>(bruteAssigned);
}
BENCHMARK(BM_CullAndAssignLightsAgainstBruteForce)->Unit(benchmark::kMillisecond);

// ---- one camera's whole frame ----

struct FrameBenchOutputs {
    DynamicArray<uint64_t> lighting{kMemLabelTemp};
    DrawRecordArray opaque{kMemLabelRenderQueue};
    DrawRecordArray transparent{kMemLabelRenderQueue};
    DynamicArray<PassSortEntry> opaqueEntries{kMemLabelRenderQueue};
    DynamicArray<PassSortEntry> transparentEntries{kMemLabelRenderQueue};
    DynamicArray<ShadowCaster> casters{kMemLabelTemp};
    size_t visible = 0;
    size_t pixelLights = 0;
    size_t casterSplits = 0;
};

// The four splits over the casters (the visible renderers) and each caster's split mask.
void frameBenchSplitCasters(const LightingBenchWorld& world, const VisibleSet& set, FrameBenchOutputs& out) {
    out.casters.clear();
    MinMaxBox casterBox;
    casterBox.setEmpty();
    for (const VisibleNode& node : set.nodes) {
        out.casters.pushBack(ShadowCaster{node.worldBounds, 1});
        MinMaxBox box;
        box.setFromCenterExtent(node.worldBounds);
        casterBox.encapsulate(box.min);
        casterBox.encapsulate(box.max);
    }
    ShadowRenderContext state;
    state.culling = *set.shadowCulling;
    state.splitCount = 4;
    state.fitMode = kShadowFitSplitSpheres;
    state.sphereFactor = computeShadowSphereFactor(world.camera->fieldOfView);
    computeShadowSplitDistances(state.culling.nearClip, state.culling.shadowDistance, 4, state.splitDistances,
                                state.splitFractions);
    ShadowSplitSphere spheres[kMaxShadowSplits];
    for (int32_t i = 0; i < 4; ++i) {
        ShadowSplit split;
        fitDirectionalShadowSplit(state, casterBox, i, 512, 512, casterBox, world.lights[0]->worldToLocal,
                                  false, split);
        spheres[i] = {split.valid, split.sphereCenter, split.sphereRadius, split.splitNear, split.splitFar};
    }
    const Matrix4x4& w = world.lights[0]->worldToLocal;
    assignShadowCastersToSplits(out.casters.data(), static_cast<int32_t>(out.casters.size()), spheres, 4,
                                kShadowFitSplitSpheres, {w.at(0, 0), w.at(0, 1), w.at(0, 2)},
                                {w.at(1, 0), w.at(1, 1), w.at(1, 2)}, world.lights[0]->forwardAxis(),
                                state.culling);
    out.casterSplits = 0;
    for (const ShadowCaster& caster : out.casters) {
        out.casterSplits += static_cast<size_t>(__builtin_popcount(caster.splitMask));
    }
}

[[gnu::noinline]] void engineCameraFrame(LightingBenchWorld& world, FrameBenchOutputs& out) {
    VisibleSet set;
    set.init();
    world.camera->cull(set);
    out.lighting.clear();
    out.pixelLights = 0;
    ForwardLightingObject object;
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        const VisibleNode& node = set.nodes[i];
        const int32_t start = set.lightIndexOffsets[i];
        object.worldBounds = node.worldBounds;
        object.localBounds = node.localBounds;
        const size_t offset = buildForwardLightingData(
            out.lighting, set.lightIndices.data() + start, set.lightIndexOffsets[i + 1] - start,
            set.activeLights, object, false, false, 4, {0.2f, 0.2f, 0.2f, 1.0f}, false, false);
        out.pixelLights += static_cast<size_t>(forwardLightingDataAt(out.lighting, offset)->pixelLightCount);
    }
    if (set.shadowCulling != nullptr && !set.shadowCasterIndices.empty()) {
        frameBenchSplitCasters(world, set, out);
    }
    RenderQueueBuildInput input;
    input.viewMatrix = world.camera->getWorldToCameraMatrix();
    input.cameraPosition = world.camera->getPosition();
    buildRenderQueueItems(input, set, out.opaque, out.transparent);
    buildPassSortEntries(out.opaque, false, out.opaqueEntries);
    buildPassSortEntries(out.transparent, false, out.transparentEntries);
    std::sort(out.opaqueEntries.begin(), out.opaqueEntries.end(),
              PassSortOrder{out.opaque.data(), compareRenderItemsOpaque});
    std::sort(out.transparentEntries.begin(), out.transparentEntries.end(),
              PassSortOrder{out.transparent.data(), compareRenderItemsTransparent});
    out.visible = set.nodes.size();
    set.destroy();
}

// ---- the brute-force reference ----

struct BrutePlainRenderer {
    CenterExtentBox world;
    int32_t queue;
    int32_t materialId;
};

struct BruteVisible {
    int32_t queue;
    int32_t materialId;
    float distance;
    int32_t index;
};

struct BruteScratch {
    std::vector<SortedLight> lights;
    std::vector<BruteVisible> visible;
    size_t pixelLights = 0;
    size_t casterSplits = 0;
};

[[gnu::noinline]] void bruteForceCameraFrame(const LightingBenchWorld& world,
                                             const std::vector<BrutePlainRenderer>& plain,
                                             BruteScratch& scratch) {
    Plane planes[6];
    extractFrustumPlanes(world.camera->getWorldToClipMatrix(), planes);
    scratch.visible.clear();
    scratch.pixelLights = 0;
    scratch.casterSplits = 0;
    float splits[5];
    float fractions[5];
    computeShadowSplitDistances(world.camera->nearClip, 150.0f, 4, splits, fractions);
    const Vector3 position = world.camera->getPosition();
    for (size_t r = 0; r < plain.size(); ++r) {
        const CenterExtentBox& box = plain[r].world;
        if (!bruteBoxInView(box, planes)) {
            continue;
        }
        scratch.lights.clear();
        for (size_t l = 0; l < world.lights.size(); ++l) {
            const Light& light = *world.lights[l];
            if (light.type != kLightDirectional) {
                const float reach =
                    light.type == kLightSpot ? light.range * light.spotInverseCosine : light.range;
                const Vector3 d = light.worldPosition - box.center;
                float d2 = 0.0f;
                for (float k : {std::fabs(d.x) - box.extent.x, std::fabs(d.y) - box.extent.y,
                                std::fabs(d.z) - box.extent.z}) {
                    d2 += k > 0.0f ? k * k : 0.0f;
                }
                if (d2 >= reach * reach) {
                    continue;
                }
            }
            scratch.lights.push_back({static_cast<int32_t>(l), lightImportance(light, box.center)});
        }
        std::sort(scratch.lights.begin(), scratch.lights.end(),
                  [](const SortedLight& a, const SortedLight& b) { return a.key > b.key; });
        scratch.pixelLights += std::min<size_t>(scratch.lights.size(), 4);
        // The caster in every split whose depth range its box reaches along the view.
        const Vector3 toBox = box.center - position;
        const float depth = -toBox.z;
        for (int s = 0; s < 4; ++s) {
            const float radius = std::sqrt(dotVector3(box.extent, box.extent));
            if (depth + radius >= splits[s] && depth - radius <= splits[s + 1]) {
                ++scratch.casterSplits;
            }
        }
        scratch.visible.push_back(
            {plain[r].queue, plain[r].materialId, -dotVector3(toBox, toBox), static_cast<int32_t>(r)});
    }
    std::sort(scratch.visible.begin(), scratch.visible.end(),
              [](const BruteVisible& a, const BruteVisible& b) {
                  if (a.queue != b.queue) {
                      return a.queue < b.queue;
                  }
                  if (a.materialId != b.materialId) {
                      return a.materialId < b.materialId;
                  }
                  return a.distance != b.distance ? a.distance > b.distance : a.index < b.index;
              });
}

void BM_CameraFrameAgainstBruteForce(benchmark::State& state) {
    LightingBenchWorld& world = lightingBenchWorld();
    std::vector<BrutePlainRenderer> plain;
    for (FrameBenchRenderer* renderer : world.sceneRenderers) {
        Material* material = renderer->getMaterial(0);
        plain.push_back({renderer->getWorldBounds(), material->getShaderOrDefault()->renderQueue,
                         material->getInstanceId()});
    }
    FrameBenchOutputs outputs;
    BruteScratch scratch;
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{};
    Clock::duration bruteTime{};
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        engineCameraFrame(world, outputs);
        const Clock::time_point b = Clock::now();
        bruteForceCameraFrame(world, plain, scratch);
        const Clock::time_point c = Clock::now();
        engineTime += b - a;
        bruteTime += c - b;
        benchmark::DoNotOptimize(outputs.opaqueEntries.data());
        benchmark::DoNotOptimize(scratch.visible.data());
    }
    lightingBenchReportTimes(state, engineTime, bruteTime);
    state.counters["visible"] = static_cast<double>(outputs.visible);
    state.counters["bruteForceVisible"] = static_cast<double>(scratch.visible.size());
    state.counters["pixelLights"] = static_cast<double>(outputs.pixelLights);
    state.counters["bruteForcePixelLights"] = static_cast<double>(scratch.pixelLights);
    state.counters["casterSplits"] = static_cast<double>(outputs.casterSplits);
    state.counters["bruteForceCasterSplits"] = static_cast<double>(scratch.casterSplits);
}
BENCHMARK(BM_CameraFrameAgainstBruteForce)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
