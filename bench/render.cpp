// The per-frame cost of the render loop over 50,000 renderers seen by one camera, many of them in view:
// culling the renderer scene into a visible set, building and sorting the render queue of the visible
// set, the whole frame through the null device (cull, sort and the draws), and the camera's cull and sort
// against a brute-force cull (every box's eight corners against the six planes) plus std::sort of the
// same renderers, both timed in the same run.
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/Material.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRendering.h"
#include "render/RenderPaths.h"
#include "render/RenderQueue.h"
#include "render/Renderer.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include "LightingBenchScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vireo {
namespace {

// 50,000 renderers at 250 a row fill exactly 200 rows, so a change to either number also changes
// how deep the grid reaches along z.
constexpr int kRenderBenchRendererCount = 50000;
constexpr int kRenderBenchGridWidth = 250;
// getClassId, the class record and produceObject have to agree on this id, because the world casts
// what produceObject returns for it straight to RenderBenchRenderer.
constexpr int32_t kRenderBenchRendererClassId = 232;

class RenderBenchRenderer : public Renderer {
public:
    RenderBenchRenderer(MemoryLabel label, ObjectCreationMode mode)
        : Renderer(kRendererKindMesh, label, mode) {}
    int32_t getClassId() const override { return kRenderBenchRendererClassId; }
    // Centre and half extents, so the box runs from -0.5 to 0.5 on each axis and encloses the cube
    // of renderBenchBuildCube exactly. Resize both together, or culling tests a box that no longer
    // fits what is drawn.
    void updateLocalBounds() override { localBounds = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}}; }
    // Dereferences mesh without a check, so the pointer has to be set before the renderer's first
    // draw; the world sets it right after producing the object.
    void drawSubMesh(int32_t subMeshIndex) override {
        drawMeshSubMesh(VertexInputBindings(), *mesh, subMeshIndex);
    }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        // The first label goes to the allocation, the second to the constructor along with the
        // mode.
        return VIREO_NEW(RenderBenchRenderer, label, label, mode);
    }
    // Not owned: all the renderers point at the one mesh held by RenderBenchWorld.
    Mesh* mesh = nullptr;
};

// A unit cube of 24 vertices (four a face, with the face's normal) and 36 indices: the mesh every renderer
// draws, uploaded once like any mesh, so that the frame's draws reach the device.
void renderBenchBuildCube(Mesh& mesh) {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-0.5f, 0.5f}) {
            // Index of the face's first vertex. Each face adds four, so the sixth starts at 20 and
            // uses vertices 20 to 23.
            const uint16_t first = static_cast<uint16_t>(positions.size());
            for (int corner = 0; corner < 4; ++corner) {
                float point[3];
                point[axis] = side;
                // Bit 0 of the corner picks the sign on the next axis in cyclic order, bit 1 on
                // the one after. With axis 1 (y fixed at side), bit 0 drives z and bit 1 drives x.
                point[(axis + 1) % 3] = (corner & 1) != 0 ? 0.5f : -0.5f;
                point[(axis + 2) % 3] = (corner & 2) != 0 ? 0.5f : -0.5f;
                positions.push_back({point[0], point[1], point[2]});
                float normal[3] = {0.0f, 0.0f, 0.0f};
                // A cube corner is stored once for each of the three faces that meet there,
                // because each copy needs its own face's normal.
                normal[axis] = side > 0.0f ? 1.0f : -1.0f;
                normals.push_back({normal[0], normal[1], normal[2]});
            }
            // Corners are numbered by bits, so walking round the face goes 0, 1, 3, 2. The two
            // triangles share the diagonal from 0 to 3; taking 0, 1, 2, 3 as the outline would
            // make them overlap.
            for (const int corner : {0, 1, 3, 0, 3, 2}) {
                indices.push_back(static_cast<uint16_t>(first + corner));
            }
        }
    }
    mesh.setVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh.setNormals(normals.data(), static_cast<uint32_t>(normals.size()));
    mesh.setSubMeshCount(1, false);
    // The format flag has to match the uint16_t elements of the vector; the highest index is 23,
    // far inside 16 bits.
    mesh.setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                    kIndices16Bit);
}

// Building one of these brings up the engine's global state and then fills the scene, so the
// constructor is meant to run once per process, through renderBenchWorld.
struct RenderBenchWorld {
    Camera* camera = nullptr;
    Mesh mesh{kMemLabelMeshData, kCreateRegistered};
    std::vector<RenderBenchRenderer*> renderers;

    RenderBenchWorld() {
        setMainThreadId(currentThreadId());
        initializeThreadAllocators();
        // With the null device, the frame benchmark measures the processor's share of a frame and
        // no graphics hardware.
        setGraphicsDevice(createNullGraphicsDevice());
        createClassRegistry();
        createObjectEventCallbackPool();
        lightingBenchRegisterSceneClasses();
        // The record names Renderer as the base class and supplies the size and factory for this
        // type. It is added before the registration callbacks run and long before the first
        // produceObject with this id.
        addClassRecord(kRenderBenchRendererClassId, Renderer::kClassId, "RenderBenchRenderer",
                       sizeof(RenderBenchRenderer), &RenderBenchRenderer::create, false);
        runClassRegistrationCallbacks();
        initializeMessageSystem();
        // Message handlers are registered between initializeMessageSystem and
        // finalizeMessageHandlers; a new handler belongs in the same gap.
        lightingBenchRegisterSceneHandlers();
        finalizeMessageHandlers();
        createEntityLists();
        startRenderLoop();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 1280.0f, 720.0f};

        renderBenchBuildCube(mesh);

        Material* materials[4];
        lightingBenchMaterials(materials);

        Entity* cameraEntity = lightingBenchEntity({0.0f, 0.0f, 0.0f});
        camera = static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        cameraEntity->attachComponent(camera);

        // A 250 x 200 grid in front of the camera and spread sideways: some fall outside the frustum.
        for (int i = 0; i < kRenderBenchRendererCount; ++i) {
            // Column from the remainder, row from the integer division. Renderer 503 is in column
            // 3, row 2: x = 12 - 500 = -488, z = -5 - 8 = -13, and y = 503 % 7 - 3 = 3. Over the
            // grid x runs from -500 to 496 and z from -5 to -801.
            const float x = static_cast<float>(i % kRenderBenchGridWidth) * 4.0f - 500.0f;
            const float z = -5.0f - static_cast<float>(i / kRenderBenchGridWidth) * 4.0f;
            Entity* entity =
                lightingBenchEntity({x, static_cast<float>(i % 7) - 3.0f, z}, kQuaternionIdentity);
            auto* renderer = static_cast<RenderBenchRenderer*>(
                produceObject(kRenderBenchRendererClassId, 0, kMemLabelObject, kCreateRegistered));
            renderer->mesh = &mesh;
            // Four materials against three sorting orders: the pairs repeat only every 12
            // renderers, so each material occurs with each order and neighbours in the grid differ
            // in their sort keys.
            renderer->setMaterial(materials[i % 4], 0);
            renderer->setSortingOrder(static_cast<int16_t>(i % 3));
            entity->attachComponent(renderer);
            renderers.push_back(renderer);
        }
        // Runs once, after the last attach. The benchmarks below leave the renderers unchanged,
        // which lets the brute force work from copies taken before its loop.
        refreshRendererScene();
    }
};

RenderBenchWorld& renderBenchWorld() {
    // Built on the first call and shared by all the benchmarks, whichever runs first. Callers
    // fetch it before their timed loop, so the setup stays out of the measurements.
    static RenderBenchWorld world;
    return world;
}

void BM_CullFiftyThousandRenderers(benchmark::State& state) {
    RenderBenchWorld& world = renderBenchWorld();
    size_t visible = 0;
    for (auto _ : state) {
        // The set is created and destroyed inside the loop, so the time includes its setup and
        // teardown as well as the cull.
        VisibleSet set;
        set.init();
        world.camera->cull(set);
        visible = set.nodes.size();
        benchmark::DoNotOptimize(visible);
        set.destroy();
    }
    state.counters["visible"] = static_cast<double>(visible);
}
BENCHMARK(BM_CullFiftyThousandRenderers)->Unit(benchmark::kMicrosecond);

void BM_BuildAndSortQueueOfFiftyThousandRenderers(benchmark::State& state) {
    RenderBenchWorld& world = renderBenchWorld();
    VisibleSet set;
    set.init();
    // Culled once, outside the timed loop: each iteration builds its queue from the same visible
    // set.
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
        // The entries are sorted with the records they were built from, so both must come from the
        // same build. Transparent records are built and counted here but not sorted.
        sortPassEntries(opaque.data(), entries, PassEntryOrder::Opaque);
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["items"] = static_cast<double>(opaque.size() + transparent.size());
    set.destroy();
}
BENCHMARK(BM_BuildAndSortQueueOfFiftyThousandRenderers)->Unit(benchmark::kMicrosecond);

void BM_FrameOfFiftyThousandRenderers(benchmark::State& state) {
    // Called for its side effect: renderCamerasForFrame takes no argument, so the scene has to
    // exist before the loop.
    renderBenchWorld();
    int32_t draws = 0;
    for (auto _ : state) {
        draws = renderCamerasForFrame().drawCalls;
        benchmark::DoNotOptimize(draws);
    }
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_FrameOfFiftyThousandRenderers)->Unit(benchmark::kMicrosecond);

// ---- the camera's cull and sort against a brute force over the same renderers ----------------------------

// What the brute force keeps of a renderer: its world box, layer and sort keys.
struct RenderBenchPlainItem {
    CenterExtentBox bounds;
    uint32_t layer;
    // Sorting layer in the low 16 bits, sorting order in the high 16, both signed.
    uint32_t sortKey;
    // Picks the list as well as the place in it: up to kOpaqueQueueLimit is opaque, above it
    // transparent.
    int32_t queue;
    int32_t materialId;
    // Position in RenderBenchWorld::renderers, unique to each item and so usable as the last
    // tie-break.
    int32_t index;
};

struct RenderBenchPlainVisible {
    uint32_t sortKey;
    int32_t queue;
    int32_t materialId;
    float distance; // larger is nearer
    int32_t index;
};

// Sorting layer, sorting order, queue, material, nearer first, index: the opaque order's main keys.
bool renderBenchPlainBefore(const RenderBenchPlainVisible& a, const RenderBenchPlainVisible& b) {
    // The cast to int16_t restores the sign. Key 0x0002FFFF has layer -1 and order 2 and sorts
    // before layer 0; compared unsigned, 65535 would come last.
    const int16_t layerA = static_cast<int16_t>(a.sortKey & 0xffffu);
    const int16_t layerB = static_cast<int16_t>(b.sortKey & 0xffffu);
    if (layerA != layerB) {
        return layerA < layerB;
    }
    const int16_t orderA = static_cast<int16_t>(a.sortKey >> 16);
    const int16_t orderB = static_cast<int16_t>(b.sortKey >> 16);
    if (orderA != orderB) {
        return orderA < orderB;
    }
    if (a.queue != b.queue) {
        return a.queue < b.queue;
    }
    if (a.materialId != b.materialId) {
        return a.materialId < b.materialId;
    }
    if (a.distance != b.distance) {
        // The values are negated squares: a renderer 5 units away has -25, one 10 units away -100,
        // and the greater, -25, goes first.
        return a.distance > b.distance;
    }
    // Indices differ, so no two items tie and std::sort, which is not stable, still gives one
    // definite order.
    return a.index < b.index;
}

// Visible unless the layer is masked out or all eight corners lie behind one plane.
bool renderBenchCornersVisible(const CenterExtentBox& box, const Plane planes[6]) {
    // Conservative: a box outside the frustum that no single plane has wholly behind it still
    // counts as visible.
    for (int i = 0; i < 6; ++i) {
        bool allBehind = true;
        // Stops at the first corner that is not behind the plane, since the box can then no longer
        // be rejected by it.
        for (int corner = 0; corner < 8 && allBehind; ++corner) {
            // Three bits choose the corner: 5 (binary 101) is +x, -y, +z.
            const float x = box.center.x + ((corner & 1) != 0 ? box.extent.x : -box.extent.x);
            const float y = box.center.y + ((corner & 2) != 0 ? box.extent.y : -box.extent.y);
            const float z = box.center.z + ((corner & 4) != 0 ? box.extent.z : -box.extent.z);
            // The plane normals point into the frustum, so a negative value is outside. A corner
            // exactly on the plane gives 0 and counts as inside.
            allBehind =
                planes[i].normal.x * x + planes[i].normal.y * y + planes[i].normal.z * z + planes[i].d < 0.0f;
        }
        if (allBehind) {
            return false;
        }
    }
    return true;
}

void renderBenchBruteForceCullAndSort(const std::vector<RenderBenchPlainItem>& items, const Plane planes[6],
                                      uint32_t mask, const Vector3& position,
                                      std::vector<RenderBenchPlainVisible>& opaque,
                                      std::vector<RenderBenchPlainVisible>& transparent) {
    // Clearing keeps the capacity the caller reserved for all items, so the pushes below do not
    // allocate.
    opaque.clear();
    transparent.clear();
    for (const RenderBenchPlainItem& item : items) {
        // The cheap layer test comes first and spares masked items the corner test. The & 31 keeps
        // the shift within the 32-bit mask.
        if ((mask & (1u << (item.layer & 31u))) == 0 || !renderBenchCornersVisible(item.bounds, planes)) {
            continue;
        }
        const float dx = item.bounds.center.x - position.x;
        const float dy = item.bounds.center.y - position.y;
        const float dz = item.bounds.center.z - position.z;
        // Squared distance orders items as the true distance would, without a square root. An
        // offset of (3, 4, 0) is stored as -25.
        const RenderBenchPlainVisible visible{item.sortKey, item.queue, item.materialId,
                                              -(dx * dx + dy * dy + dz * dz), item.index};
        (item.queue <= kOpaqueQueueLimit ? opaque : transparent).push_back(visible);
    }
    std::sort(opaque.begin(), opaque.end(), renderBenchPlainBefore);
    // Both lists use the same comparison. Only their sizes are reported; their order is not
    // checked against the camera's.
    std::sort(transparent.begin(), transparent.end(), renderBenchPlainBefore);
}

// Each iteration runs both sides back to back. The benchmark's own time therefore covers their
// sum; the separate figures come from the two clocks kept here.
void BM_CullAndSortFiftyThousandRenderersAgainstBruteForce(benchmark::State& state) {
    RenderBenchWorld& world = renderBenchWorld();
    Camera& camera = *world.camera;

    std::vector<RenderBenchPlainItem> plainItems;
    plainItems.reserve(world.renderers.size());
    for (size_t i = 0; i < world.renderers.size(); ++i) {
        RenderBenchRenderer* renderer = world.renderers[i];
        // Slot 0 was filled by the world's constructor, so the material is used without a null
        // check.
        Material* material = renderer->getMaterial(0);
        plainItems.push_back({renderer->getWorldBounds(), renderer->getEntity()->getLayer(),
                              renderer->sortKey, material->getShaderOrDefault()->renderQueue,
                              material->getInstanceId(), static_cast<int32_t>(i)});
    }
    std::vector<RenderBenchPlainVisible> plainOpaque;
    std::vector<RenderBenchPlainVisible> plainTransparent;
    plainOpaque.reserve(plainItems.size());
    plainTransparent.reserve(plainItems.size());

    RenderQueueBuildInput input;
    // Taken once, since the camera does not move during the loop.
    input.viewMatrix = camera.getWorldToCameraMatrix();
    input.cameraPosition = camera.getPosition();
    DrawRecordArray opaque(kMemLabelRenderQueue);
    DrawRecordArray transparent(kMemLabelRenderQueue);
    DynamicArray<PassSortEntry> opaqueEntries(kMemLabelRenderQueue);
    DynamicArray<PassSortEntry> transparentEntries(kMemLabelRenderQueue);

    using Clock = std::chrono::steady_clock;
    // The braces matter: a duration declared without them starts with an indeterminate value.
    Clock::duration engineTime{};
    Clock::duration bruteTime{};
    size_t engineVisible = 0;
    size_t bruteVisible = 0;
    // Kept from frame to frame, as the camera registry keeps the set it culls into.
    VisibleSet set;
    for (auto _ : state) {
        const Clock::time_point engineStart = Clock::now();
        set.init();
        camera.cull(set);
        buildRenderQueueItems(input, set, opaque, transparent);
        buildPassSortEntries(opaque, false, opaqueEntries);
        buildPassSortEntries(transparent, false, transparentEntries);
        sortPassEntries(opaque.data(), opaqueEntries, PassEntryOrder::Opaque);
        sortPassEntries(transparent.data(), transparentEntries, PassEntryOrder::Transparent);
        engineVisible = set.nodes.size();
        benchmark::DoNotOptimize(opaqueEntries.data());
        benchmark::DoNotOptimize(transparentEntries.data());
        // One reading ends the camera's interval and starts the brute force's, so no work falls
        // between the two.
        const Clock::time_point bruteStart = Clock::now();
        engineTime += bruteStart - engineStart;

        // The brute force gets the camera's planes from its matrix every frame, as a cull would.
        Plane planes[6];
        extractFrustumPlanes(camera.getWorldToClipMatrix(), planes);
        renderBenchBruteForceCullAndSort(plainItems, planes, camera.visibleLayers, camera.getPosition(),
                                         plainOpaque, plainTransparent);
        bruteVisible = plainOpaque.size() + plainTransparent.size();
        benchmark::DoNotOptimize(plainOpaque.data());
        benchmark::DoNotOptimize(plainTransparent.data());
        bruteTime += Clock::now() - bruteStart;
    }
    // Counts all renderers tested, not just the visible ones: 20 iterations make 1,000,000 items,
    // and 0.5 s for them would be 2,000,000 a second.
    const double items = static_cast<double>(plainItems.size()) * static_cast<double>(state.iterations());
    const double engineSeconds = std::chrono::duration<double>(engineTime).count();
    const double bruteSeconds = std::chrono::duration<double>(bruteTime).count();
    const double engineRate = engineSeconds > 0.0 ? items / engineSeconds : 0.0;
    const double bruteRate = bruteSeconds > 0.0 ? items / bruteSeconds : 0.0;
    state.counters["cameraItemsPerSecond"] = engineRate;
    state.counters["bruteForceItemsPerSecond"] = bruteRate;
    // Above 1: the camera's cull and sort handles more renderers per second than the brute force.
    state.counters["cameraToBruteForceRatio"] = bruteRate > 0.0 ? engineRate / bruteRate : 0.0;
    state.counters["visible"] = static_cast<double>(engineVisible);
    // Reported beside the camera's count so that a reader can see whether the two culls kept
    // similar amounts of work.
    state.counters["bruteForceVisible"] = static_cast<double>(bruteVisible);
}
BENCHMARK(BM_CullAndSortFiftyThousandRenderersAgainstBruteForce)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
