// The per-frame CPU cost of one camera's light and queue work over 10,000 renderers and 64 lights (one
// shadowed directional light, point and spot lights spread through the view and around it), each against a
// brute-force reference in the same run that computes the same results the plain way.
//
// The first benchmark is light culling, the per-renderer light lists and the forward light assignment of
// every visible renderer. The second is one camera's whole CPU work per frame over 10,000 scene renderers
// and the same lights, the directional one shadowed with four splits: the camera's cull of the renderer
// scene with its light culling, per-renderer light lists and shadow casters; the forward light assignment
// of every visible renderer; the four splits fitted over the casters and each caster given its splits; the
// render queue built and sorted.
//
// The references test every renderer's eight corners against the view; decide once per light whether it
// lights the screen; test every such light against every visible renderer (a point light by the box's
// distance, a spot light by its pyramid's box and its frustum against the corners); sort each renderer's
// lights whole by importance and split them into the main light, per-pixel and vertex lights; test every
// caster against every split's circle and volume; and sort the whole queue with the comparators. Before the
// timing the second benchmark checks that both sides agree on the visible set, every renderer's main,
// per-pixel and vertex lights, every caster's splits and both draw orders, and reports an error when they do
// not. bruteForceToEngineRatio above 1: the engine is that many times faster.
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

#include "LightingBenchScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vireo {
namespace {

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
        lightingBenchRegisterSceneClasses();
        addClassRecord(kFrameBenchRendererClassId, Renderer::kClassId, "FrameBenchRenderer",
                       sizeof(FrameBenchRenderer), &FrameBenchRenderer::create, false);
        runClassRegistrationCallbacks();
        initializeMessageSystem();
        lightingBenchRegisterSceneHandlers();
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

        camera = lightingBenchCamera();
        lights = lightingBenchLights();
        // A 100 x 100 grid of boxes ahead of the camera, wider than the view.
        for (int i = 0; i < kLightingBenchRendererCount; ++i) {
            const Vector3 center = lightingBenchBoxCenter(i);
            LightingBenchRenderer renderer;
            renderer.world = {center, {0.5f, 0.5f, 0.5f}};
            renderer.localToWorld.setTranslation(center);
            renderers.push_back(renderer);
        }
        addSceneRenderers();
    }

    void addSceneRenderers() {
        Material* materials[4];
        lightingBenchMaterials(materials);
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

// ---- one camera's whole frame ----

struct FrameBenchOutputs {
    // Kept from frame to frame, as the camera registry keeps the set it culls into.
    VisibleSet set;
    DynamicArray<uint64_t> lighting{kMemLabelTemp};
    DynamicArray<size_t> lightingOffsets{kMemLabelTemp};
    DrawRecordArray opaque{kMemLabelRenderQueue};
    DrawRecordArray transparent{kMemLabelRenderQueue};
    DynamicArray<PassSortEntry> opaqueEntries{kMemLabelRenderQueue};
    DynamicArray<PassSortEntry> transparentEntries{kMemLabelRenderQueue};
    DynamicArray<ShadowCaster> casters{kMemLabelTemp};
    size_t pixelLights = 0;
    size_t casterSplits = 0;
};

// The four split spheres of the directional light over the casters' box, as the shadow pass fits them.
void frameBenchFitSplits(const LightingBenchWorld& world, const CameraCullingParameters& culling,
                         const MinMaxBox& casterBox, ShadowSplitSphere* spheres) {
    ShadowRenderContext state;
    state.culling = culling;
    state.splitCount = 4;
    state.fitMode = kShadowFitSplitSpheres;
    state.sphereFactor = computeShadowSphereFactor(world.camera->fieldOfView);
    computeShadowSplitDistances(state.culling.nearClip, state.culling.shadowDistance, 4, state.splitDistances,
                                state.splitFractions);
    for (int32_t i = 0; i < 4; ++i) {
        ShadowSplit split;
        fitDirectionalShadowSplit(state, casterBox, i, 512, 512, casterBox, world.lights[0]->worldToLocal,
                                  split);
        spheres[i] = {split.valid, split.sphereCenter, split.sphereRadius, split.splitNear, split.splitFar};
    }
}

// The light's right and up axes.
void frameBenchLightAxes(const Light& light, Vector3& right, Vector3& up) {
    const Matrix4x4& w = light.worldToLocal;
    right = {w.at(0, 0), w.at(0, 1), w.at(0, 2)};
    up = {w.at(1, 0), w.at(1, 1), w.at(1, 2)};
}

// The four splits over the casters (the visible renderers) and each caster's split mask.
void frameBenchSplitCasters(const LightingBenchWorld& world, const VisibleSet& set, FrameBenchOutputs& out) {
    out.casters.resizeUninitialized(set.nodes.size());
    // The casters' box in locals; the boxes are finite, so plain comparisons give what the box's
    // encapsulation gives.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    Vector3 low{kInfinity, kInfinity, kInfinity};
    Vector3 high{-kInfinity, -kInfinity, -kInfinity};
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        const VisibleNode& node = set.nodes[i];
        out.casters[i] = ShadowCaster{node.worldBounds, 1, node.renderer};
        const Vector3& c = node.worldBounds.center;
        const Vector3& e = node.worldBounds.extent;
        low = {std::min(low.x, c.x - e.x), std::min(low.y, c.y - e.y), std::min(low.z, c.z - e.z)};
        high = {std::max(high.x, c.x + e.x), std::max(high.y, c.y + e.y), std::max(high.z, c.z + e.z)};
    }
    const MinMaxBox casterBox{low, high};
    ShadowSplitSphere spheres[kMaxShadowSplits];
    frameBenchFitSplits(world, *set.shadowCulling, casterBox, spheres);
    Vector3 right;
    Vector3 up;
    frameBenchLightAxes(*world.lights[0], right, up);
    assignShadowCastersToSplits(out.casters.data(), static_cast<int32_t>(out.casters.size()), spheres, 4,
                                kShadowFitSplitSpheres, right, up, world.lights[0]->forwardAxis(),
                                *set.shadowCulling);
    out.casterSplits = 0;
    for (const ShadowCaster& caster : out.casters) {
        for (uint32_t mask = caster.splitMask; mask != 0; mask &= mask - 1) {
            ++out.casterSplits;
        }
    }
}

[[gnu::noinline]] void engineCameraFrame(LightingBenchWorld& world, FrameBenchOutputs& out) {
    VisibleSet& set = out.set;
    set.init();
    world.camera->cull(set);
    out.lighting.clear();
    out.lightingOffsets.clear();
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
        out.lightingOffsets.pushBack(offset);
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
    sortPassEntries(out.opaque.data(), out.opaqueEntries, PassEntryOrder::Opaque);
    sortPassEntries(out.transparent.data(), out.transparentEntries, PassEntryOrder::Transparent);
}

// ---- the brute-force reference ----

// What the reference knows of one light for the frame: whether it lights the screen (a directional light,
// or a spot or point light whose sphere meets the view and whose screen rectangle is big enough to see) and,
// for a spot light, its pyramid's box and its frustum in world space.
struct BruteLight {
    const Light* light = nullptr;
    bool lit = false;
    CenterExtentBox pyramidBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    Plane frustum[6] = {};
};

// One visible renderer of the reference: its lights in lights[lightStart ..) (per-pixel, then vertex), the
// main light and its shadow split mask.
struct BruteVisible {
    const RendererInterface* renderer;
    CenterExtentBox world;
    const Light* mainLight;
    size_t lightStart;
    int32_t pixelCount;
    int32_t vertexCount;
    uint32_t splitMask;
};

struct BruteScratch {
    std::vector<BruteLight> lightsOfFrame;
    std::vector<SortedLight> sorted;
    std::vector<BruteVisible> visible;
    std::vector<const Light*> lights;
    std::vector<RenderQueueItem> opaque;
    std::vector<RenderQueueItem> transparent;
    std::vector<const RendererInterface*> opaqueRenderers;
    std::vector<const RendererInterface*> transparentRenderers;
    std::vector<PassSortEntry> opaqueEntries;
    std::vector<PassSortEntry> transparentEntries;
    size_t pixelLights = 0;
    size_t casterSplits = 0;
};

bool bruteBoxInView(const CenterExtentBox& box, const Plane* planes, int planeCount = 6) {
    for (int p = 0; p < planeCount; ++p) {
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

bool bruteLightEligible(const Light& light, uint32_t cameraLayers) {
    return light.type != kLightArea && !(light.isBaked && light.bakeMode == kBakeOnly) &&
           (light.cullingMask & cameraLayers) != 0 && light.intensity >= kMinLightIntensity &&
           light.isUsableForRendering();
}

// A spot or point light lights the screen when its sphere's centre lies nearer than its radius outside
// the view (by the nearest of the planes it lies outside) and its screen rectangle is big enough to see.
bool bruteLightsScreen(const Light& light, const Matrix4x4& localToWorld, float radius,
                       const CameraCullingParameters& cameraData) {
    float outside = 0.0f;
    bool isOutside = false;
    for (const Plane& plane : cameraData.viewPlanes) {
        const float distance = dotVector3(plane.normal, light.worldPosition) + plane.d;
        if (distance < 0.0f && (!isOutside || -distance < outside)) {
            outside = -distance;
            isOutside = true;
        }
    }
    Rect rect;
    return radius > outside && computeLightScreenRect(cameraData, light, localToWorld, rect) &&
           rect.width > kMinScreenRectSize && rect.height > kMinScreenRectSize;
}

// A spot light's pyramid box and world-space frustum.
void bruteSpotVolume(const Light& light, const Matrix4x4& localToWorld, BruteLight& state) {
    Vector3 corners[5];
    computePyramidCorners(light.range, light.spotCotangent, localToWorld, corners);
    MinMaxBox box{corners[0], corners[0]};
    for (const Vector3& p : corners) {
        box.min = {std::fmin(box.min.x, p.x), std::fmin(box.min.y, p.y), std::fmin(box.min.z, p.z)};
        box.max = {std::fmax(box.max.x, p.x), std::fmax(box.max.y, p.y), std::fmax(box.max.z, p.z)};
    }
    state.pyramidBox.fromMinMax(box);
    Matrix4x4 viewProjection;
    computeSpotLightToClip(light, viewProjection);
    extractFrustumPlanes(viewProjection, state.frustum);
}

// Every light's state for the frame, from the light itself.
void bruteLightsOfFrame(const LightingBenchWorld& world, const CameraCullingParameters& cameraData,
                        std::vector<BruteLight>& out) {
    out.clear();
    for (const Light* light : world.lights) {
        BruteLight state;
        state.light = light;
        if (bruteLightEligible(*light, world.camera->visibleLayers)) {
            if (light->type == kLightDirectional) {
                state.lit = true;
            } else {
                Matrix4x4 localToWorld;
                if (!invertAffineMatrix4x4(light->worldToLocal, localToWorld)) {
                    localToWorld.setIdentity();
                }
                const float radius =
                    light->type == kLightPoint ? light->range : light->range * light->spotInverseCosine;
                state.lit = bruteLightsScreen(*light, localToWorld, radius, cameraData);
                if (light->type == kLightSpot) {
                    bruteSpotVolume(*light, localToWorld, state);
                }
            }
        }
        out.push_back(state);
    }
}

// Whether the light reaches the renderer's box: a point light by the box's distance from it, a spot light
// by its pyramid's box and then its frustum against the box's corners.
bool bruteLightReaches(const BruteLight& state, const CenterExtentBox& box) {
    const Light& light = *state.light;
    if (light.type == kLightDirectional) {
        return true;
    }
    if (light.type == kLightSpot) {
        const CenterExtentBox& a = state.pyramidBox;
        return std::fabs(a.center.x - box.center.x) < a.extent.x + box.extent.x &&
               std::fabs(a.center.y - box.center.y) < a.extent.y + box.extent.y &&
               std::fabs(a.center.z - box.center.z) < a.extent.z + box.extent.z &&
               bruteBoxInView(box, state.frustum);
    }
    float d2 = 0.0f;
    const Vector3 d = light.worldPosition - box.center;
    for (float k :
         {std::fabs(d.x) - box.extent.x, std::fabs(d.y) - box.extent.y, std::fabs(d.z) - box.extent.z}) {
        d2 += k > 0.0f ? k * k : 0.0f;
    }
    return d2 < light.range * light.range;
}

// The sorted lights split as the forward assignment splits them: the main directional light apart, up to
// four per-pixel lights, up to four vertex lights, the rest folded away; the light at the per-pixel cut
// also joins the vertex lights when its neighbours' importances lie close.
void bruteSplitLights(BruteScratch& scratch, BruteVisible& visible) {
    const Light* pixel[64];
    const Light* vertex[kMaxForwardVertexLights + 1];
    int32_t pixelCount = 0;
    int32_t vertexCount = 0;
    int32_t cut = -1;
    const int32_t count = static_cast<int32_t>(scratch.sorted.size());
    auto lightAt = [&scratch](int32_t position) {
        return scratch.lightsOfFrame[static_cast<size_t>(scratch.sorted[static_cast<size_t>(position)].index)]
            .light;
    };
    for (int32_t position = 0; position < count; ++position) {
        const Light* light = lightAt(position);
        if (light == visible.mainLight) {
            continue;
        }
        if (light->renderMode == kLightRenderPerPixel ||
            (light->renderMode != kLightRenderNotPerPixel && pixelCount < 4)) {
            pixel[pixelCount++] = light;
            if (pixelCount == 4 && light->renderMode != kLightRenderPerPixel) {
                cut = position;
            }
        } else if (light->type != kLightDirectional && vertexCount < kMaxForwardVertexLights) {
            vertex[vertexCount++] = light;
        }
    }
    float fraction = 1.0f;
    if (interpolationFraction(cut, scratch.sorted.data(), count, fraction) &&
        lightAt(cut)->type != kLightDirectional && pixelCount > 0) {
        for (int32_t i = vertexCount; i > 0; --i) {
            vertex[i] = vertex[i - 1];
        }
        vertex[0] = pixel[pixelCount - 1];
        vertexCount = std::min(vertexCount + 1, kMaxForwardVertexLights);
    }
    visible.lightStart = scratch.lights.size();
    visible.pixelCount = pixelCount;
    visible.vertexCount = vertexCount;
    scratch.lights.insert(scratch.lights.end(), pixel, pixel + pixelCount);
    scratch.lights.insert(scratch.lights.end(), vertex, vertex + vertexCount);
    scratch.pixelLights += static_cast<size_t>(pixelCount);
}

// Every light that lights the screen against the renderer, all of them sorted by importance, then split.
void bruteLightsOfRenderer(BruteScratch& scratch, const Light* mainLight, uint32_t layerMask,
                           BruteVisible& visible) {
    scratch.sorted.clear();
    for (size_t l = 0; l < scratch.lightsOfFrame.size(); ++l) {
        const BruteLight& state = scratch.lightsOfFrame[l];
        if (state.lit && (state.light->cullingMask & layerMask) != 0 &&
            bruteLightReaches(state, visible.world)) {
            const float bias = kRenderModeImportanceBias[state.light->renderMode];
            scratch.sorted.push_back(
                {static_cast<int32_t>(l), bias + lightImportance(*state.light, visible.world.center)});
        }
    }
    std::sort(scratch.sorted.begin(), scratch.sorted.end(),
              [](const SortedLight& a, const SortedLight& b) { return a.key > b.key; });
    visible.mainLight =
        mainLight != nullptr && (mainLight->cullingMask & layerMask) != 0 ? mainLight : nullptr;
    bruteSplitLights(scratch, visible);
}

// Every caster (the visible renderers) against every split: its circle in the light's plane against the
// split's, then its box's corners against the split's volume.
void bruteSplitCasters(const LightingBenchWorld& world, const CameraCullingParameters& cameraData,
                       BruteScratch& scratch) {
    MinMaxBox casterBox;
    casterBox.setEmpty();
    for (const BruteVisible& visible : scratch.visible) {
        const Vector3& c = visible.world.center;
        const Vector3& e = visible.world.extent;
        casterBox.encapsulate({c.x - e.x, c.y - e.y, c.z - e.z});
        casterBox.encapsulate({c.x + e.x, c.y + e.y, c.z + e.z});
    }
    ShadowSplitSphere spheres[kMaxShadowSplits];
    frameBenchFitSplits(world, cameraData, casterBox, spheres);
    Vector3 right;
    Vector3 up;
    frameBenchLightAxes(*world.lights[0], right, up);
    ShadowCullPlanes volumes[4];
    for (int s = 0; s < 4; ++s) {
        Plane planes[6];
        std::copy(cameraData.shadowPlanes, cameraData.shadowPlanes + 6, planes);
        planes[4].d -= spheres[s].splitNear - cameraData.nearClip;
        planes[5].d += spheres[s].splitFar - cameraData.shadowDistance;
        buildShadowVolumePlanes(planes, kLightDirectional, world.lights[0]->forwardAxis(), 0xfu, volumes[s]);
    }
    scratch.casterSplits = 0;
    for (BruteVisible& visible : scratch.visible) {
        visible.splitMask = 0;
        const float x = dotVector3(visible.world.center, right);
        const float y = dotVector3(visible.world.center, up);
        const float r = std::sqrt(dotVector3(visible.world.extent, visible.world.extent));
        for (int s = 0; s < 4; ++s) {
            const float dx = x - dotVector3(spheres[s].center, right);
            const float dy = y - dotVector3(spheres[s].center, up);
            const float reach = spheres[s].radius + r;
            if (spheres[s].valid && dx * dx + dy * dy <= reach * reach &&
                bruteBoxInView(visible.world, volumes[s].planes, volumes[s].count)) {
                visible.splitMask |= 1u << s;
                ++scratch.casterSplits;
            }
        }
    }
}

// Each pass of the items an entry, sorted whole by the comparator.
void bruteSortEntries(const std::vector<RenderQueueItem>& items, std::vector<PassSortEntry>& entries,
                      PassSortOrder::Function compare) {
    entries.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t passes = items[i].shader->getPassCount();
        for (int32_t pass = 0; pass < passes; ++pass) {
            entries.push_back({static_cast<int32_t>(i), static_cast<uint32_t>(pass) |
                                                            (passes >= 2 ? kPassFlagMultiPass : 0u) |
                                                            (pass == 0 ? kPassFlagFirstPass : 0u)});
        }
    }
    std::sort(entries.begin(), entries.end(), PassSortOrder{items.data(), compare});
}

// Every material slot of every visible renderer an item.
void bruteBuildQueue(const LightingBenchWorld& world, BruteScratch& scratch) {
    scratch.opaque.clear();
    scratch.transparent.clear();
    scratch.opaqueRenderers.clear();
    scratch.transparentRenderers.clear();
    const Vector3 position = world.camera->getPosition();
    const Matrix4x4& view = world.camera->getWorldToCameraMatrix();
    for (const BruteVisible& visible : scratch.visible) {
        const auto& renderer = *static_cast<const Renderer*>(visible.renderer);
        const Vector3& p = visible.world.center;
        const float dx = p.x - position.x;
        const float dy = p.y - position.y;
        const float dz = p.z - position.z;
        for (int32_t slot = 0; slot < renderer.getMaterialCount(); ++slot) {
            Material* material = renderer.getMaterial(slot);
            Shader* shader = material->getShaderOrDefault();
            RenderQueueItem item{};
            item.material = material;
            item.shader = shader;
            item.renderQueue = static_cast<int16_t>(
                material->customRenderQueue >= 0 ? material->customRenderQueue : shader->renderQueue);
            item.subMeshIndex = static_cast<int16_t>(renderer.getSubMeshIndex(slot));
            item.subShaderIndex = -1;
            item.materialIndex = static_cast<uint16_t>(slot);
            item.lightmapIndex = renderer.lightmapIndex;
            item.secondaryKey = renderer.getSecondarySortKey();
            item.batchKey = renderer.getBatchKey();
            item.sortDistance = -(dx * dx + dy * dy + dz * dz) - renderer.getDistanceBias();
            item.viewDepth = -(view.m[2] * p.x + view.m[6] * p.y + view.m[10] * p.z + view.m[14]);
            item.sortKey = renderer.sortKey;
            const bool opaque = item.renderQueue <= kOpaqueQueueLimit;
            (opaque ? scratch.opaque : scratch.transparent).push_back(item);
            (opaque ? scratch.opaqueRenderers : scratch.transparentRenderers).push_back(visible.renderer);
        }
    }
    bruteSortEntries(scratch.opaque, scratch.opaqueEntries, compareRenderItemsOpaque);
    bruteSortEntries(scratch.transparent, scratch.transparentEntries, compareRenderItemsTransparent);
}

// The brightest directional light that may be the main one, or null.
const Light* bruteMainLight(const LightingBenchWorld& world) {
    Light* directional[kLightingBenchLightCount];
    int32_t count = 0;
    for (Light* light : world.lights) {
        if (light->type == kLightDirectional && bruteLightEligible(*light, world.camera->visibleLayers)) {
            directional[count++] = light;
        }
    }
    const int32_t main = findMainLight(directional, count);
    return main >= 0 ? directional[main] : nullptr;
}

// The reference frame over every scene renderer and every light.
[[gnu::noinline]] void bruteForceCameraFrame(const LightingBenchWorld& world, BruteScratch& scratch) {
    CameraCullingParameters cameraData;
    computeCameraCullingParameters(*world.camera, world.camera->getPosition(), nullptr, -1, false, nullptr,
                                   cameraData);
    bruteLightsOfFrame(world, cameraData, scratch.lightsOfFrame);
    const Light* mainLight = bruteMainLight(world);
    scratch.visible.clear();
    scratch.lights.clear();
    scratch.pixelLights = 0;
    for (FrameBenchRenderer* renderer : world.sceneRenderers) {
        const CenterExtentBox& box = renderer->getWorldBounds();
        const uint32_t layerMask = 1u << renderer->getLayer();
        if ((world.camera->visibleLayers & layerMask) == 0 || !bruteBoxInView(box, cameraData.viewPlanes)) {
            continue;
        }
        BruteVisible visible{renderer, box, nullptr, 0, 0, 0, 0};
        bruteLightsOfRenderer(scratch, mainLight, layerMask, visible);
        scratch.visible.push_back(visible);
    }
    bruteSplitCasters(world, cameraData, scratch);
    bruteBuildQueue(world, scratch);
}

// ---- light culling and assignment alone ----

// The engine's side: the renderers in view, the culled lights, each visible renderer's light list and its
// forward lighting data.
[[gnu::noinline]] size_t engineFrame(LightingBenchWorld& world, const CameraCullingParameters& cameraData,
                                     ActiveLightList& active, DynamicArray<int32_t>& visible,
                                     DynamicArray<int32_t>& indices, DynamicArray<uint64_t>& buffer) {
    cullLightsForCamera(cameraData.viewPlanes, 6, cameraData, active);
    visible.clear();
    appendBoxesInsidePlanes(&world.renderers[0].world, world.renderers.size(), sizeof(LightingBenchRenderer),
                            cameraData.viewPlanes, 6, visible);
    indices.clear();
    buffer.clear();
    size_t assigned = 0;
    const CenterExtentBox local{{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}};
    ForwardLightingObject object;
    object.localBounds = local;
    for (const int32_t index : visible) {
        const LightingBenchRenderer& renderer = world.renderers[static_cast<size_t>(index)];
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

// The reference: every renderer against the view by its corners, every light against every visible
// renderer, each renderer's lights sorted whole and split as the camera frame's reference splits them.
[[gnu::noinline]] size_t bruteForceFrame(const LightingBenchWorld& world,
                                         const CameraCullingParameters& cameraData, BruteScratch& scratch) {
    bruteLightsOfFrame(world, cameraData, scratch.lightsOfFrame);
    const Light* mainLight = bruteMainLight(world);
    scratch.lights.clear();
    scratch.pixelLights = 0;
    for (const LightingBenchRenderer& renderer : world.renderers) {
        if (!bruteBoxInView(renderer.world, cameraData.viewPlanes)) {
            continue;
        }
        BruteVisible visible{nullptr, renderer.world, nullptr, 0, 0, 0, 0};
        bruteLightsOfRenderer(scratch, mainLight, 1u, visible);
    }
    return scratch.pixelLights;
}

void BM_CullAndAssignLightsAgainstBruteForce(benchmark::State& state) {
    LightingBenchWorld& world = lightingBenchWorld();
    CameraCullingParameters cameraData;
    computeCameraCullingParameters(*world.camera, world.camera->getPosition(), nullptr, -1, false, nullptr,
                                   cameraData);
    ActiveLightList active;
    DynamicArray<int32_t> visible(kMemLabelTemp);
    DynamicArray<int32_t> indices(kMemLabelTemp);
    DynamicArray<uint64_t> buffer(kMemLabelTemp);
    BruteScratch scratch;
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{};
    Clock::duration bruteTime{};
    size_t engineAssigned = 0;
    size_t bruteAssigned = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        engineAssigned = engineFrame(world, cameraData, active, visible, indices, buffer);
        const Clock::time_point b = Clock::now();
        bruteAssigned = bruteForceFrame(world, cameraData, scratch);
        const Clock::time_point c = Clock::now();
        engineTime += b - a;
        bruteTime += c - b;
        benchmark::DoNotOptimize(engineAssigned);
        benchmark::DoNotOptimize(bruteAssigned);
    }
    if (engineAssigned != bruteAssigned) {
        state.SkipWithError("the engine and the reference assign different numbers of per-pixel lights");
        return;
    }
    lightingBenchReportTimes(state, engineTime, bruteTime);
    state.counters["activeLights"] = static_cast<double>(active.lights.size());
    state.counters["perPixelAssignments"] = static_cast<double>(engineAssigned);
}
BENCHMARK(BM_CullAndAssignLightsAgainstBruteForce)->Unit(benchmark::kMillisecond);

// ---- both sides' results, compared once before the timing ----

struct FrameBenchRendererResult {
    const Light* mainLight = nullptr;
    std::vector<const Light*> pixel;
    std::vector<const Light*> vertex;
    uint32_t splitMask = 0;
    bool operator==(const FrameBenchRendererResult&) const = default;
};

// The draw order: renderer, material slot and pass of each entry.
using FrameBenchDrawOrder = std::vector<std::tuple<const RendererInterface*, int32_t, uint32_t>>;

struct FrameBenchResult {
    std::map<const RendererInterface*, FrameBenchRendererResult> renderers;
    FrameBenchDrawOrder opaque;
    FrameBenchDrawOrder transparent;
};

template <typename Items, typename RendererOf>
FrameBenchDrawOrder frameBenchDrawOrder(const Items& items, const PassSortEntry* entries, size_t count,
                                        RendererOf rendererOf) {
    FrameBenchDrawOrder order;
    for (size_t i = 0; i < count; ++i) {
        const auto index = static_cast<size_t>(entries[i].itemIndex);
        order.emplace_back(rendererOf(index), items[index].materialIndex, entries[i].passFlags & 0xffu);
    }
    return order;
}

FrameBenchResult frameBenchEngineResult(const FrameBenchOutputs& out) {
    FrameBenchResult result;
    const VisibleSet& set = out.set;
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        const ForwardLightingData& data = *forwardLightingDataAt(out.lighting, out.lightingOffsets[i]);
        FrameBenchRendererResult& r = result.renderers[set.nodes[i].renderer];
        r.mainLight = data.mainLight != nullptr ? data.mainLight->light : nullptr;
        for (int32_t k = 0; k < data.pixelLightCount + data.vertexLightCount; ++k) {
            (k < data.pixelLightCount ? r.pixel : r.vertex).push_back(data.lights()[k]->light);
        }
    }
    for (const ShadowCaster& caster : out.casters) {
        result.renderers[caster.renderer].splitMask = caster.splitMask;
    }
    result.opaque = frameBenchDrawOrder(out.opaque, out.opaqueEntries.data(), out.opaqueEntries.size(),
                                        [&out](size_t i) { return out.opaque[i].node->renderer; });
    result.transparent =
        frameBenchDrawOrder(out.transparent, out.transparentEntries.data(), out.transparentEntries.size(),
                            [&out](size_t i) { return out.transparent[i].node->renderer; });
    return result;
}

FrameBenchResult frameBenchBruteResult(const BruteScratch& scratch) {
    FrameBenchResult result;
    for (const BruteVisible& visible : scratch.visible) {
        FrameBenchRendererResult& r = result.renderers[visible.renderer];
        r.mainLight = visible.mainLight;
        const auto first = scratch.lights.begin() + static_cast<ptrdiff_t>(visible.lightStart);
        r.pixel.assign(first, first + visible.pixelCount);
        r.vertex.assign(first + visible.pixelCount, first + visible.pixelCount + visible.vertexCount);
        r.splitMask = visible.splitMask;
    }
    result.opaque =
        frameBenchDrawOrder(scratch.opaque, scratch.opaqueEntries.data(), scratch.opaqueEntries.size(),
                            [&scratch](size_t i) { return scratch.opaqueRenderers[i]; });
    result.transparent = frameBenchDrawOrder(
        scratch.transparent, scratch.transparentEntries.data(), scratch.transparentEntries.size(),
        [&scratch](size_t i) { return scratch.transparentRenderers[i]; });
    return result;
}

// Empty when both sides agree, else what differs first.
std::string frameBenchDifference(const FrameBenchResult& engine, const FrameBenchResult& brute) {
    if (engine.renderers.size() != brute.renderers.size()) {
        return "visible renderers: " + std::to_string(engine.renderers.size()) + " against " +
               std::to_string(brute.renderers.size());
    }
    size_t differing = 0;
    std::string first;
    for (const auto& [renderer, lights] : engine.renderers) {
        const auto found = brute.renderers.find(renderer);
        if (found == brute.renderers.end()) {
            return "a visible renderer the reference does not see";
        }
        if (!(found->second == lights) && differing++ == 0) {
            const FrameBenchRendererResult& other = found->second;
            first = "pixel " + std::to_string(lights.pixel.size()) + "/" +
                    std::to_string(other.pixel.size()) + " vertex " + std::to_string(lights.vertex.size()) +
                    "/" + std::to_string(other.vertex.size()) + " main " +
                    std::to_string(lights.mainLight == other.mainLight) + " splits " +
                    std::to_string(lights.splitMask) + "/" + std::to_string(other.splitMask);
        }
    }
    if (differing != 0) {
        return std::to_string(differing) + " renderers' lights or splits differ, the first: " + first;
    }
    if (engine.opaque != brute.opaque) {
        return "the opaque draw order differs";
    }
    if (engine.transparent != brute.transparent) {
        return "the transparent draw order differs";
    }
    return {};
}

void BM_CameraFrameAgainstBruteForce(benchmark::State& state) {
    LightingBenchWorld& world = lightingBenchWorld();
    FrameBenchOutputs outputs;
    BruteScratch scratch;
    engineCameraFrame(world, outputs);
    bruteForceCameraFrame(world, scratch);
    const std::string difference =
        frameBenchDifference(frameBenchEngineResult(outputs), frameBenchBruteResult(scratch));
    if (!difference.empty()) {
        state.SkipWithError(("the engine and the reference disagree: " + difference).c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{};
    Clock::duration bruteTime{};
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        engineCameraFrame(world, outputs);
        const Clock::time_point b = Clock::now();
        bruteForceCameraFrame(world, scratch);
        const Clock::time_point c = Clock::now();
        engineTime += b - a;
        bruteTime += c - b;
        benchmark::DoNotOptimize(outputs.opaqueEntries.data());
        benchmark::DoNotOptimize(scratch.opaqueEntries.data());
    }
    lightingBenchReportTimes(state, engineTime, bruteTime);
    state.counters["visible"] = static_cast<double>(outputs.set.nodes.size());
    state.counters["pixelLights"] = static_cast<double>(outputs.pixelLights);
    state.counters["bruteForcePixelLights"] = static_cast<double>(scratch.pixelLights);
    state.counters["casterSplits"] = static_cast<double>(outputs.casterSplits);
    state.counters["bruteForceCasterSplits"] = static_cast<double>(scratch.casterSplits);
    state.counters["drawEntries"] =
        static_cast<double>(outputs.opaqueEntries.size() + outputs.transparentEntries.size());
}
BENCHMARK(BM_CameraFrameAgainstBruteForce)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
