// Occlusion culling over a scene of 500 rooms in a row along -z (1,000 cells, two a room) with 20 cube
// renderers in each (10,000 objects), the rooms joined by small openings that sit alternately left and right
// of the middle, so that from any room most of what the frustum holds lies behind walls.
//
// The first benchmark is the main visibility query alone on one core: 32 cameras through the rooms, each
// looking down the row; it prints the median time per camera. The second is the whole frame through the
// null device (the camera's cull, its queue and the draws) with the camera's occlusion culling on against
// the same camera culled by its frustum alone, both in the same run over the same scene; before the timing
// it checks that the query leaves more than half of the frustum's renderers out and draws only renderers
// the frustum keeps. frustumOnlyToQueryRatio above 1: the query's frame is that many times faster.
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/threads/ThreadId.h"
#include "culling/QueryView.h"
#include "culling/VisibilityQuery.h"
#include "culling/VisibilityRuntime.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/Material.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRendering.h"
#include "render/Renderer.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/RendererScene.h"
#include "render/lighting/VisibilitySceneData.h"
#include "support/VisibilityDataWriter.h"
#include "support/VisibilityTestViews.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include "LightingBenchScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr int kOcclusionBenchRoomCount = 500;
// More than 20 objects would not fit the grid of occlusionBenchObjectCenter: a fifth row would be
// centred 10.7 behind the room's front, past its 10 of length. The fourth row sits at 8.4 and its
// cubes end at 8.9.
constexpr int kOcclusionBenchObjectsPerRoom = 20;
constexpr float kOcclusionBenchRoomLength = 10.0f;
// Tied to the room count by occlusionBenchCameraPosition: the last camera, 31, stands in room 15 *
// 31 + 3 = 468, and its far distance of 200 reaches 20 rooms further, to room 488 of 500. More
// cameras or fewer rooms could leave a camera with no rooms ahead.
constexpr int kOcclusionBenchCameraCount = 32;
// The class record, the produceObject calls and getClassId all have to use this one id.
constexpr int32_t kOcclusionBenchRendererClassId = 234;

// The smallest renderer that can pass through the whole frame: fixed bounds and one draw of a mesh
// shared by every instance, so culling and queue work are not hidden behind costly draws.
class OcclusionBenchRenderer : public Renderer {
public:
    OcclusionBenchRenderer(MemoryLabel label, ObjectCreationMode mode)
        : Renderer(kRendererKindMesh, label, mode) {}
    int32_t getClassId() const override { return kOcclusionBenchRendererClassId; }
    // The values match the cube of occlusionBenchBuildCube, which reaches 0.5 from its centre on
    // each axis, and have to change along with it. They do not depend on mesh, so bounds can be
    // worked out before one is assigned.
    void updateLocalBounds() override { localBounds = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}}; }
    void drawSubMesh(int32_t subMeshIndex) override {
        // Dereferences mesh unchecked, so it must be set before the first frame is drawn;
        // OcclusionBenchWorld sets it as soon as it has made the renderer.
        drawMeshSubMesh(VertexInputBindings(), *mesh, subMeshIndex);
    }
    // The factory stored in the class record, through which produceObject can make this class from
    // its id alone. The first label goes to the allocation, the second to the constructor.
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(OcclusionBenchRenderer, label, label, mode);
    }
    // Not owned: it points at the mesh held by OcclusionBenchWorld, which has to outlive the
    // draws.
    Mesh* mesh = nullptr;
};

// A unit cube of 24 vertices and 36 indices, the mesh every renderer draws.
void occlusionBenchBuildCube(Mesh& mesh) {
    std::vector<Vector3> positions;
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-0.5f, 0.5f}) {
            // Taken before the face's four corners are pushed, so it is the index of the first of
            // them: 0, 4, 8 and so on up to 20. Faces share no vertices.
            const uint16_t first = static_cast<uint16_t>(positions.size());
            for (int corner = 0; corner < 4; ++corner) {
                float point[3];
                // The face lies at side on its own axis; bit 0 of corner picks the sign on the
                // next axis and bit 1 on the one after, wrapping round. For axis 1, side 0.5 and
                // corner 1 that gives z = 0.5 and x = -0.5, so the point (-0.5, 0.5, 0.5).
                point[axis] = side;
                point[(axis + 1) % 3] = (corner & 1) != 0 ? 0.5f : -0.5f;
                point[(axis + 2) % 3] = (corner & 2) != 0 ? 0.5f : -0.5f;
                positions.push_back({point[0], point[1], point[2]});
            }
            // Two triangles that share the diagonal from corner 0 to corner 3. The second face,
            // with first = 4, gets the indices 4, 5, 7, 4, 7, 6.
            for (const int corner : {0, 1, 3, 0, 3, 2}) {
                indices.push_back(static_cast<uint16_t>(first + corner));
            }
        }
    }
    mesh.setVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh.setSubMeshCount(1, false);
    mesh.setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                    kIndices16Bit);
}

// Room i spans z in [-10 (i + 1), -10 i] (the writer's room 499 - i), x in [-10, 10], y in [-5, 5].
float occlusionBenchRoomFront(int room) {
    return -kOcclusionBenchRoomLength * static_cast<float>(room);
}

// The centre of object k of room i: a 5 x 4 grid on the floor of the room.
Vector3 occlusionBenchObjectCenter(int room, int k) {
    // Object 13 has column 3, height step 1 and row 2, which puts it at x = 4, y = -3 and 6.1
    // behind the room's front. Centre heights cycle through -4, -3 and -2, so the cubes stay
    // between y = -4.5 and -1.5.
    return {-8.0f + 4.0f * static_cast<float>(k % 5), -4.0f + static_cast<float>(k % 3),
            occlusionBenchRoomFront(room) - 1.5f - 2.3f * static_cast<float>(k / 5)};
}

// Camera c stands in room 15 c + 3, a metre from its front wall, looking down -z.
Vector3 occlusionBenchCameraPosition(int c) {
    // The sideways position cycles through five values from -1 to 1. Camera 7 stands at x = 0 in
    // room 108, at z = -1081.
    return {0.5f * static_cast<float>(c % 5) - 1.0f, 0.0f, occlusionBenchRoomFront(15 * c + 3) - 1.0f};
}

// Describes the same rooms and objects that OcclusionBenchWorld builds as entities. Both
// benchmarks make their visibility data from it, so a change to the scene has to be made here and
// in the world's constructor alike.
VisibilityRoomsDescription occlusionBenchRooms() {
    VisibilityRoomsDescription rooms;
    rooms.axis = 2;
    // One bound more than there are rooms, in ascending order from -5000 to 0. This reverses the
    // numbering: the scene's room 0, nearest z = 0, lies between the last two bounds.
    for (int j = 0; j <= kOcclusionBenchRoomCount; ++j) {
        rooms.bounds.push_back(-kOcclusionBenchRoomLength * static_cast<float>(kOcclusionBenchRoomCount - j));
    }
    rooms.crossMin[0] = -10.0f;
    rooms.crossMax[0] = 10.0f;
    rooms.crossMin[1] = -5.0f;
    rooms.crossMax[1] = 5.0f;
    rooms.twoCellsPerRoom = true;
    // One opening for each pair of neighbouring rooms, so 499 in all. Even ones span x from -6 to
    // -4 and odd ones from 4 to 6; no two in succession overlap, which is what blocks a straight
    // view down the row.
    for (int j = 0; j + 1 < kOcclusionBenchRoomCount; ++j) {
        VisibilityDoorwayDescription doorway;
        const float x = (j % 2 == 0) ? -6.0f : 4.0f;
        doorway.openingMin[0] = x;
        doorway.openingMax[0] = x + 2.0f;
        doorway.openingMin[1] = -5.0f;
        doorway.openingMax[1] = -1.0f;
        doorway.door = -1;
        rooms.doorways.push_back(doorway);
    }
    for (int room = 0; room < kOcclusionBenchRoomCount; ++room) {
        for (int k = 0; k < kOcclusionBenchObjectsPerRoom; ++k) {
            const Vector3 c = occlusionBenchObjectCenter(room, k);
            const Vector3 half{0.5f, 0.5f, 0.5f};
            // The room number is turned round to the writer's order (room 3 becomes 496), but the
            // object number is not: room 3, object 13 is number 73. That is also its position in
            // staticRenderers, which the world fills in the same room and object order, so neither
            // loop can be reordered alone.
            rooms.addObject(c - half, c + half, {static_cast<uint32_t>(kOcclusionBenchRoomCount - 1 - room)},
                            room * kOcclusionBenchObjectsPerRoom + k);
        }
    }
    return rooms;
}

// Owns the shared mesh and keeps pointers to the camera, renderers and visibility data of the one
// scene. The constructor brings up the engine's services first and makes objects only after the
// classes and message handlers are registered.
struct OcclusionBenchWorld {
    Camera* camera = nullptr;
    Mesh mesh{kMemLabelMeshData, kCreateRegistered};
    std::vector<OcclusionBenchRenderer*> renderers;
    VisibilitySceneData* data = nullptr;
    // Stays empty when the scene is usable. The constructor has no benchmark state to report to,
    // so the failure is kept here for the frame benchmark to pass on.
    std::string problem;

    OcclusionBenchWorld() {
        setMainThreadId(currentThreadId());
        initializeThreadAllocators();
        setGraphicsDevice(createNullGraphicsDevice());
        createClassRegistry();
        createObjectEventCallbackPool();
        // Class records have to be in place before the registration callbacks run and before
        // produceObject looks a class up by id; likewise the message handlers are added between
        // initializing the message system and finalizing it.
        lightingBenchRegisterSceneClasses();
        registerVisibilitySceneDataClass();
        addClassRecord(kOcclusionBenchRendererClassId, Renderer::kClassId, "OcclusionBenchRenderer",
                       sizeof(OcclusionBenchRenderer), &OcclusionBenchRenderer::create, false);
        runClassRegistrationCallbacks();
        initializeMessageSystem();
        lightingBenchRegisterSceneHandlers();
        finalizeMessageHandlers();
        createEntityLists();
        startRenderLoop();
        // A 16 to 9 window, the same shape as the aspect ratio given to the cameras of the query
        // benchmark.
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 1280.0f, 720.0f};
        occlusionBenchBuildCube(mesh);

        Material* materials[4];
        lightingBenchMaterials(materials);
        Entity* cameraEntity = lightingBenchEntity(occlusionBenchCameraPosition(0));
        camera = static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The far distance is set after reset, so that reset cannot put another value over it. It
        // equals the 200 used by the query benchmark.
        camera->reset();
        camera->farClip = 200.0f;
        cameraEntity->attachComponent(camera);

        data = static_cast<VisibilitySceneData*>(
            produceObject(VisibilitySceneData::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotVisibility, data);
        for (int room = 0; room < kOcclusionBenchRoomCount; ++room) {
            for (int k = 0; k < kOcclusionBenchObjectsPerRoom; ++k) {
                Entity* entity =
                    lightingBenchEntity(occlusionBenchObjectCenter(room, k), kQuaternionIdentity);
                auto* renderer = static_cast<OcclusionBenchRenderer*>(
                    produceObject(kOcclusionBenchRendererClassId, 0, kMemLabelObject, kCreateRegistered));
                renderer->mesh = &mesh;
                renderer->setMaterial(materials[k % 4], 0);
                entity->attachComponent(renderer);
                renderers.push_back(renderer);
                // The position in this list is the number given to addObject for the same object;
                // skipping or reordering an entry would tie query results to the wrong renderers.
                data->staticRenderers.pushBack(ObjectReference{renderer->getInstanceId()});
            }
        }
        const std::vector<uint8_t> bytes =
            writeVisibilityData(describeVisibilityRooms(occlusionBenchRooms()));
        // The bytes are copied because the vector that holds them ends with this constructor,
        // while data stays in use for every later frame. The copy has to be complete before
        // rebuildOcclusionData reads it.
        data->occlusionBytes.resize(bytes.size());
        std::memcpy(data->occlusionBytes.data(), bytes.data(), bytes.size());
        data->rebuildOcclusionData();
        if (data->getOcclusionData() == nullptr) {
            problem = "the scene's visibility data was refused";
        }
        // Comes after every renderer is attached, and the rebuild is run here so that its cost
        // does not land in the first timed frame.
        refreshRendererScene();
        getRendererScene()->invalidate();
        getRendererScene()->rebuildIfNeeded();
    }

    // Moves the camera only; its rotation stays as it was created, so every position looks the
    // same way down the row.
    void placeCamera(int c) {
        static_cast<Transform*>(camera->getEntity()->getTransform())
            ->setLocalPosition(occlusionBenchCameraPosition(c));
    }

    // The renderers the camera's cull keeps, with its occlusion culling on or off.
    std::set<const RendererInterface*> visibleRenderers(bool occlusion, bool& usedQuery) {
        // The switch is left as set here, so code that renders afterwards must choose its own
        // setting, as the frame benchmark does before each frame.
        camera->occlusionCulling = occlusion;
        VisibleSet set;
        set.init();
        camera->cull(set);
        // A set, because a renderer may stand in more than one node and must count once. The
        // pointers and the occlusion flag are taken out before destroy ends the use of the visible
        // set.
        std::set<const RendererInterface*> seen;
        for (const VisibleNode& node : set.nodes) {
            seen.insert(node.renderer);
        }
        usedQuery = set.parameters.occlusionActive != 0;
        set.destroy();
        return seen;
    }
};

// Built on the first call and then reused: the benchmark library may call a benchmark function
// several times while it looks for an iteration count, and 10,000 entities should not be made
// again each time.
OcclusionBenchWorld& occlusionBenchWorld() {
    static OcclusionBenchWorld world;
    return world;
}

// Lets a unique_ptr give the block back through releaseVisibilityData instead of delete, on the
// early returns too.
struct OcclusionBenchBlockDeleter {
    void operator()(VisibilityData* block) const { releaseVisibilityData(block); }
};

void BM_MainQueryPerCamera(benchmark::State& state) {
    const std::vector<uint8_t> bytes = writeVisibilityData(describeVisibilityRooms(occlusionBenchRooms()));
    std::unique_ptr<VisibilityData, OcclusionBenchBlockDeleter> block(
        loadVisibilityDataFromMemory(bytes.data(), bytes.size()));
    // The runtime lives inside this buffer and works on block, so both must stay in place until
    // the last query; the buffer must not be resized.
    std::vector<uint8_t> runtimeMemory(kVisibilityRuntimeBlockBytes);
    VisibilityRuntime* runtime = createVisibilityRuntime(runtimeMemory.data(), block.get());
    if (runtime->data == nullptr) {
        state.SkipWithError("the scene's visibility data was refused");
        return;
    }
    std::vector<uint8_t> depthMemory(kDepthTargetBlockBytes);
    void* depth = DepthTarget::init(depthMemory.data());
    // Room for all 10,000 objects, so the visible list cannot run full even if nothing is hidden.
    std::vector<int32_t> visibleEntries(
        static_cast<size_t>(kOcclusionBenchRoomCount * kOcclusionBenchObjectsPerRoom));
    std::vector<int32_t> areaEntries(static_cast<size_t>(kOcclusionBenchRoomCount));
    std::vector<VisibilityTestCamera> cameras;
    for (int c = 0; c < kOcclusionBenchCameraCount; ++c) {
        const Vector3 p = occlusionBenchCameraPosition(c);
        const float eye[3] = {p.x, p.y, p.z}, forward[3] = {0.0f, 0.0f, -1.0f};
        cameras.push_back(visibilityLookCamera(eye, forward, 60.0f, 0.3f, 200.0f, 16.0f / 9.0f));
    }
    alignas(16) uint8_t viewMemory[sizeof(QueryView) + 16];
    std::vector<double> samples;
    double visibleTotal = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        for (const VisibilityTestCamera& camera : cameras) {
            // Fresh lists over the same storage for each camera, so no result carries over from
            // the one before and no allocation is made per query.
            ResultList visible{visibleEntries.data(), static_cast<int32_t>(visibleEntries.size()), 0};
            ResultList areas{areaEntries.data(), static_cast<int32_t>(areaEntries.size()), 0};
            VisibilityResultSet results;
            VisibilityResultSet::init(&results, &visible, depth);
            VisibilityResultSet::setObjectList(&results, &areas);
            QueryView* view = QueryView::init(viewMemory);
            QueryView::setCamera(view, camera.clip, camera.eye, 0, 1);
            // The clock readings enclose the query alone; preparing the lists, the result set and
            // the view stays out of the samples, though it does count in the time the benchmark
            // library itself reports.
            const Clock::time_point a = Clock::now();
            const int32_t status = runVisibilityQuery(runtime, kQueryFlagNearQuadStart, &results, view, 0.0f,
                                                      0.0f, nullptr, 0, 1);
            const Clock::time_point b = Clock::now();
            if (status != kQueryOk) {
                state.SkipWithError(("a camera's query failed with " + std::to_string(status)).c_str());
                return;
            }
            samples.push_back(std::chrono::duration<double, std::micro>(b - a).count());
            visibleTotal += static_cast<double>(minResultCount(visible));
            benchmark::DoNotOptimize(visibleEntries.data());
        }
    }
    // Each camera adds a sample, so one iteration gives 32 and the median is the element at
    // position 16 in sorted order. nth_element places just that one and leaves the rest unsorted,
    // which is enough as only their number is used afterwards.
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2),
                     samples.end());
    const double median = samples[samples.size() / 2];
    state.counters["medianMicrosecondsPerCamera"] = median;
    state.counters["visiblePerCamera"] = visibleTotal / static_cast<double>(samples.size());
    state.SetLabel("median per camera " + std::to_string(median) + " us");
}
BENCHMARK(BM_MainQueryPerCamera)->Unit(benchmark::kMillisecond);

void BM_FrameWithQueryAgainstFrustumOnly(benchmark::State& state) {
    OcclusionBenchWorld& world = occlusionBenchWorld();
    if (!world.problem.empty()) {
        state.SkipWithError(world.problem.c_str());
        return;
    }
    // Before timing: from every camera the query leaves most of the frustum's renderers out and keeps only
    // renderers the frustum keeps.
    double hidden = 0.0, inFrustum = 0.0;
    for (int c = 0; c < kOcclusionBenchCameraCount; ++c) {
        world.placeCamera(c);
        bool usedQuery = false;
        const std::set<const RendererInterface*> frustum = world.visibleRenderers(false, usedQuery);
        // The occlusion cull has to be the second call: both write usedQuery, and the check below
        // is about this one.
        const std::set<const RendererInterface*> query = world.visibleRenderers(true, usedQuery);
        if (!usedQuery) {
            state.SkipWithError(("camera " + std::to_string(c) + " was not culled by the query").c_str());
            return;
        }
        for (const RendererInterface* renderer : query) {
            if (frustum.count(renderer) == 0) {
                state.SkipWithError("the query kept a renderer outside the frustum");
                return;
            }
        }
        // The sizes are unsigned; the subtraction cannot wrap because the loop above has shown
        // that query is a subset of frustum.
        hidden += static_cast<double>(frustum.size() - query.size());
        inFrustum += static_cast<double>(frustum.size());
    }
    // Judged on the totals over all cameras, not on each one. With 1,000 renderers in the frusta,
    // 500 hidden is still refused and 501 passes; an empty frustum total is refused as well.
    if (hidden * 2.0 <= inFrustum) {
        state.SkipWithError("the query hides no more than half of the frustum's renderers");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration queryTime{};
    Clock::duration frustumTime{};
    int64_t queryDraws = 0, frustumDraws = 0;
    int c = 0;
    for (auto _ : state) {
        // Both frames of an iteration use the same position, and the move is made before the first
        // clock reading. Positions repeat after 32 iterations, so a shorter run covers just the
        // first cameras.
        world.placeCamera(c);
        c = (c + 1) % kOcclusionBenchCameraCount;
        world.camera->occlusionCulling = true;
        const Clock::time_point a = Clock::now();
        queryDraws += renderCamerasForFrame().drawCalls;
        const Clock::time_point b = Clock::now();
        // The reading b ends the first frame and starts the second, so this one assignment falls
        // in the frustum frame's time, where it is negligible.
        world.camera->occlusionCulling = false;
        frustumDraws += renderCamerasForFrame().drawCalls;
        const Clock::time_point d = Clock::now();
        queryTime += b - a;
        frustumTime += d - b;
    }
    const double frames = static_cast<double>(state.iterations());
    const double queryMs = std::chrono::duration<double, std::milli>(queryTime).count() / frames;
    const double frustumMs = std::chrono::duration<double, std::milli>(frustumTime).count() / frames;
    state.counters["queryFrameMs"] = queryMs;
    state.counters["frustumOnlyFrameMs"] = frustumMs;
    // Frames of 6 ms without the query and 2 ms with it give 3.
    state.counters["frustumOnlyToQueryRatio"] = queryMs > 0.0 ? frustumMs / queryMs : 0.0;
    state.counters["queryDraws"] = static_cast<double>(queryDraws) / frames;
    state.counters["frustumOnlyDraws"] = static_cast<double>(frustumDraws) / frames;
    // Comes from the check before timing, over all 32 cameras, and so does not depend on the
    // number of iterations.
    state.counters["hiddenFraction"] = inFrustum > 0.0 ? hidden / inFrustum : 0.0;
}
BENCHMARK(BM_FrameWithQueryAgainstFrustumOnly)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
