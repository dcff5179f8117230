// One camera's CPU work per frame over 10,000 renderers and 64 lights, one of them a shadowed directional
// light with four splits: the camera's cull of the renderer scene with its light culling, per-renderer
// light lists and shadow casters; the forward light assignment of every visible renderer; the four splits
// fitted over the casters and each caster given its splits; the render queue built and sorted. The
// brute-force reference in the same run does the same work plainly: every renderer's eight corners against
// the view, every light against every visible renderer by its reach, each renderer's lights sorted by
// importance, every caster's corners against every split's sphere, and std::sort of the visible renderers.
// bruteForceToEngineRatio above 1: the engine is that many times faster.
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
#include "render/RenderQueue.h"
#include "render/Renderer.h"
#include "render/lighting/ForwardLighting.h"
#include "render/lighting/Light.h"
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

// Builds one fixed world once, then times two ways of preparing a frame over it and reports their
// costs side by side. The world's constructor fills the engine's global state, so it has to run
// before either side. In each iteration engineFrame culls into a VisibleSet, walks its nodes for
// lighting, casters and queue entries, and destroys it; bruteForceFrame then works from a flat
// copy of the renderers' boxes. Both sides read the same world but write to separate result
// structs that outlive the loop, and the counters take the last frame's numbers from them.
constexpr int kFrameBenchRendererCount = 10000;
constexpr int kFrameBenchLightCount = 64;
constexpr int32_t kFrameBenchRendererClassId = 233;

// The scene's boxes: a mesh-kind renderer with fixed local bounds. An extent is half a side, so
// 0.5 gives a box one unit wide about the entity's position.
class FrameBenchRenderer : public Renderer {
public:
    FrameBenchRenderer(MemoryLabel label, ObjectCreationMode mode)
        : Renderer(kRendererKindMesh, label, mode) {}
    int32_t getClassId() const override { return kFrameBenchRendererClassId; }
    void updateLocalBounds() override { localBounds = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}}; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(FrameBenchRenderer, label, label, mode);
    }
};

// Makes an entity with a placed transform and activates it. Position and turn are set before the
// transform is attached; callers attach the camera, light or renderer afterwards, to an entity
// that is already active.
Entity* frameBenchEntity(const Vector3& position, bool turned) {
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->reset();
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    transform->setLocalPosition(position);
    if (turned) {
        // Half a turn about y: cameras and lights look down world -z.
        transform->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
    }
    entity->attachComponent(transform);
    entity->activate();
    return entity;
}

struct FrameBenchWorld {
    Camera* camera = nullptr;
    Light* sun = nullptr;
    std::vector<Light*> lights;
    std::vector<FrameBenchRenderer*> renderers;
    Object* levels = nullptr;

    FrameBenchWorld() {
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
        levels = produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered);
        setManagerInTable(kManagerSlotQualityLevels, levels);
        QualityLevel* level = getGraphicsQualityLevels()->currentLevel();
        // These settings are repeated as literals further down: frameBenchSplitCasters uses 4
        // splits, and bruteForceFrame uses 4 splits over a range of 150. Changing them here alone
        // would make the two sides do different work.
        level->shadowQuality = 2;
        level->shadowSplitCount = 4;
        level->shadowRange = 150.0f;

        Material* materials[4];
        for (int i = 0; i < 4; ++i) {
            auto* shader =
                static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
            // The first three materials use queue 2000 and the last 3000. Renderer 7, with 7 % 4 =
            // 3, is therefore in the later queue, as is a quarter of the scene.
            shader->renderQueue = i < 3 ? 2000 : 3000;
            materials[i] = static_cast<Material*>(
                produceObject(Material::kClassId, 0, kMemLabelObject, kCreateRegistered));
            materials[i]->setShader(shader);
        }
        Entity* cameraEntity = frameBenchEntity({0.0f, 0.0f, 0.0f}, true);
        camera = static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        // The last grid row has its centres at z = -2 - 99 * 2 = -200, so the far plane cuts
        // through that row's boxes.
        camera->farClip = 200.0f;
        cameraEntity->attachComponent(camera);

        uint32_t seed = 12345u;
        // A linear congruential step whose unsigned multiplication wraps modulo 2^32. The top 24
        // bits are kept because a float holds them exactly, which gives a fraction from 0 up to
        // but not including 1. If the step yields 2^31, the fraction is 2^23 / 2^24 = 0.5 and
        // next(4, 20) returns 12.
        auto next = [&seed](float low, float high) {
            seed = seed * 1664525u + 1013904223u;
            return low + (high - low) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < kFrameBenchLightCount; ++i) {
            // Index 0 is tested first because 0 is also a multiple of 3. That leaves 21 spots, at
            // 3, 6 and so on up to 63, and 42 point lights.
            const int32_t type = i == 0 ? kLightDirectional : (i % 3 == 0 ? kLightSpot : kLightPoint);
            // Braced initialisers are evaluated left to right, so x, y and z draw from the
            // sequence in a fixed order. Ordinary function arguments would leave that order to the
            // compiler.
            Entity* entity =
                frameBenchEntity({next(-120.0f, 120.0f), next(-20.0f, 20.0f), next(-200.0f, 10.0f)}, true);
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
        sun = lights[0];
        // A 100 x 100 grid of boxes ahead of the camera, wider than the view.
        for (int i = 0; i < kFrameBenchRendererCount; ++i) {
            // Renderer 0 is at (-150, -2, -2) and renderer 9999 at (147, 2, -200). The steps of 3
            // in x and 2 in z exceed the box width, so no boxes overlap.
            const Vector3 center{static_cast<float>(i % 100) * 3.0f - 150.0f,
                                 static_cast<float>(i % 5) - 2.0f,
                                 -2.0f - static_cast<float>(i / 100) * 2.0f};
            Entity* entity = frameBenchEntity(center, false);
            auto* renderer = static_cast<FrameBenchRenderer*>(
                produceObject(kFrameBenchRendererClassId, 0, kMemLabelObject, kCreateRegistered));
            renderer->setMaterial(materials[i % 4], 0);
            entity->attachComponent(renderer);
            renderers.push_back(renderer);
        }
        refreshRendererScene();
    }
};

// The static is built on the first call and reused. The benchmark library may enter a benchmark
// function several times while it settles the iteration count, and this keeps the setup from being
// repeated.
FrameBenchWorld& frameBenchWorld() {
    static FrameBenchWorld world;
    return world;
}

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
void frameBenchSplitCasters(const FrameBenchWorld& world, const VisibleSet& set, FrameBenchOutputs& out) {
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
    // Copies the camera's shadow culling data, so the pointer has to be non-null; engineFrame
    // checks it before the call.
    state.culling = *set.shadowCulling;
    state.splitCount = 4;
    state.fitMode = kShadowFitSplitSpheres;
    state.sphereFactor = computeShadowSphereFactor(world.camera->fieldOfView);
    computeShadowSplitDistances(state.culling.nearClip, state.culling.shadowDistance, 4, state.splitDistances,
                                state.splitFractions);
    ShadowSplitSphere spheres[kMaxShadowSplits];
    for (int32_t i = 0; i < 4; ++i) {
        ShadowSplit split;
        fitDirectionalShadowSplit(state, casterBox, i, 512, 512, casterBox, world.sun->worldToLocal, false,
                                  split);
        spheres[i] = {split.valid, split.sphereCenter, split.sphereRadius, split.splitNear, split.splitFar};
    }
    // The first two rows of a rotation's inverse are its local x and y axes in world space. With
    // forwardAxis() they give the assignment the light's three directions.
    const Matrix4x4& w = world.sun->worldToLocal;
    assignShadowCastersToSplits(out.casters.data(), static_cast<int32_t>(out.casters.size()), spheres, 4,
                                kShadowFitSplitSpheres, {w.at(0, 0), w.at(0, 1), w.at(0, 2)},
                                {w.at(1, 0), w.at(1, 1), w.at(1, 2)}, world.sun->forwardAxis(),
                                state.culling);
    out.casterSplits = 0;
    for (const ShadowCaster& caster : out.casters) {
        // One bit per split: a mask of 0b0110 adds 2. The sum counts pairs of caster and split,
        // not casters.
        out.casterSplits += static_cast<size_t>(__builtin_popcount(caster.splitMask));
    }
}

// Kept out of line so that the compiler does not merge it into the timing loop. Culling comes
// first because the later steps read the VisibleSet, which is set up and destroyed inside the
// timed part, so that cost counts too.
[[gnu::noinline]] void engineFrame(FrameBenchWorld& world, FrameBenchOutputs& out) {
    VisibleSet set;
    set.init();
    world.camera->cull(set);
    out.lighting.clear();
    out.pixelLights = 0;
    ForwardLightingObject object;
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        const VisibleNode& node = set.nodes[i];
        // Node i owns the light indices from offset i up to, not including, offset i + 1, so the
        // table needs one entry more than there are nodes. Offsets of 0, 3, 3 give node 0 three
        // lights and node 1 none.
        const int32_t start = set.lightIndexOffsets[i];
        object.worldBounds = node.worldBounds;
        object.localBounds = node.localBounds;
        const size_t offset = buildForwardLightingData(
            out.lighting, set.lightIndices.data() + start, set.lightIndexOffsets[i + 1] - start,
            set.activeLights, object, false, false, 4, {0.2f, 0.2f, 0.2f, 1.0f}, false, false);
        out.pixelLights += static_cast<size_t>(forwardLightingDataAt(out.lighting, offset)->pixelLightCount);
    }
    // The null test guards the dereference in frameBenchSplitCasters. The index list serves just
    // as a test for casters; the boxes used there are those of the visible nodes.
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

// What the reference sorts. distance holds the negated squared distance to the camera, so a larger
// value is nearer, and index breaks ties.
struct BruteVisible {
    int32_t queue;
    int32_t materialId;
    float distance;
    int32_t index;
};

// Rejects a box when all eight corners lie behind one plane, which needs plane normals that point
// into the view. The test is conservative: a box outside the view but not wholly behind any single
// plane still passes.
bool bruteCornersInView(const CenterExtentBox& box, const Plane* planes, int count) {
    for (int p = 0; p < count; ++p) {
        bool anyInside = false;
        for (int c = 0; c < 8 && !anyInside; ++c) {
            const Vector3 corner{box.center.x + ((c & 1) ? box.extent.x : -box.extent.x),
                                 box.center.y + ((c & 2) ? box.extent.y : -box.extent.y),
                                 box.center.z + ((c & 4) ? box.extent.z : -box.extent.z)};
            anyInside = dotVector3(planes[p].normal, corner) + planes[p].d >= 0.0f;
        }
        if (!anyInside) {
            return false;
        }
    }
    return true;
}

struct BruteScratch {
    std::vector<SortedLight> lights;
    std::vector<BruteVisible> visible;
    size_t pixelLights = 0;
    size_t casterSplits = 0;
};

// Finishes one renderer before the next: view test, lights, splits, then a record for the final
// sort. Its split test goes by depth and not by sphere, so its caster count can differ from the
// engine's.
[[gnu::noinline]] void bruteForceFrame(const FrameBenchWorld& world,
                                       const std::vector<BrutePlainRenderer>& plain, BruteScratch& scratch) {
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
        if (!bruteCornersInView(box, planes, 6)) {
            continue;
        }
        scratch.lights.clear();
        for (size_t l = 0; l < world.lights.size(); ++l) {
            const Light& light = *world.lights[l];
            if (light.type != kLightDirectional) {
                // A cone's rim is farther from its tip than the centre of its base, so a spot's
                // range is stretched: 8 with an inverse cosine of 1.25 reaches 10.
                const float reach =
                    light.type == kLightSpot ? light.range * light.spotInverseCosine : light.range;
                const Vector3 d = light.worldPosition - box.center;
                // Squared distance from the light to the box, summed over the axes on which the
                // light lies outside it. Offsets of 3, 0.2 and 4 with extents of 0.5 leave 2.5,
                // -0.3 and 3.5, so d2 = 6.25 + 0 + 12.25 = 18.5. A reach of 4 drops the light (16)
                // and a reach of 5 keeps it (25).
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
        // Plain -z is enough because the camera is fixed to look down world -z; another direction
        // would need its forward axis here.
        const float depth = -toBox.z;
        for (int s = 0; s < 4; ++s) {
            const float radius = std::sqrt(dotVector3(box.extent, box.extent));
            // The box is taken as its bounding sphere: extents of 0.5 give a radius of about 0.87.
            // At depth 20 it covers 19.13 to 20.87, so with a split border at 20 it counts in both
            // splits.
            if (depth + radius >= splits[s] && depth - radius <= splits[s + 1]) {
                ++scratch.casterSplits;
            }
        }
        scratch.visible.push_back(
            {plain[r].queue, plain[r].materialId, -dotVector3(toBox, toBox), static_cast<int32_t>(r)});
    }
    std::sort(scratch.visible.begin(), scratch.visible.end(),
              [](const BruteVisible& a, const BruteVisible& b) {
                  // Queue, then material, then near to far: distances of 3 and 5 are stored as -9
                  // and -25, and the larger value comes first. The index makes the order total, so
                  // std::sort, which is not stable, still gives one fixed result.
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
    FrameBenchWorld& world = frameBenchWorld();
    std::vector<BrutePlainRenderer> plain;
    for (FrameBenchRenderer* renderer : world.renderers) {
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
        // Three time stamps divide the iteration between the two sides. The library's own time for
        // this benchmark covers both together, so the counters carry the separate times.
        const Clock::time_point a = Clock::now();
        engineFrame(world, outputs);
        const Clock::time_point b = Clock::now();
        bruteForceFrame(world, plain, scratch);
        const Clock::time_point c = Clock::now();
        engineTime += b - a;
        bruteTime += c - b;
        benchmark::DoNotOptimize(outputs.opaqueEntries.data());
        benchmark::DoNotOptimize(scratch.visible.data());
    }
    const double frames = static_cast<double>(state.iterations());
    const double engineMs = std::chrono::duration<double, std::milli>(engineTime).count() / frames;
    const double bruteMs = std::chrono::duration<double, std::milli>(bruteTime).count() / frames;
    state.counters["engineMsPerFrame"] = engineMs;
    state.counters["bruteForceMsPerFrame"] = bruteMs;
    state.counters["bruteForceToEngineRatio"] = engineMs > 0.0 ? bruteMs / engineMs : 0.0;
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
