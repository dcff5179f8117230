// The frame's skinning pass over 500 visible skinned renderers of 2,000 vertices each (four bones per
// vertex, positions and normals) on the null device. The same frames run in the same process twice: without
// a job queue (the device runs every job on the calling thread: one worker) and with the process's job
// queue (every processor; one untimed frame first lets its workers start). The ratio is the single worker's
// time over all workers'; near-linear scaling gives a ratio near the processor count.
#include "gfx/mesh/Skinning.h"
#include "core/jobs/JobQueue.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "support/EntityTestWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace vireo {

namespace {

constexpr int kSkinPassRenderers = 500;
constexpr int kSkinPassVertices = 2000;
constexpr int kSkinPassBones = 16;

double skinPassSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void skinPassRegisterClasses() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerMeshClass();
    registerSkinningRendererClassCallbacks();
}

void skinPassRegisterHandlers() {
    registerRendererMessageHandlers();
    registerSkinningRendererMessageHandlers();
}

template <typename T> T* skinPassProduce() {
    auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
    object->reset();
    return object;
}

Mesh* skinPassBuildMesh() {
    auto* mesh = skinPassProduce<Mesh>();
    std::vector<Vector3> positions(kSkinPassVertices), normals(kSkinPassVertices);
    std::vector<BoneWeights4> weights(kSkinPassVertices);
    std::vector<uint16_t> indices;
    for (int v = 0; v < kSkinPassVertices; ++v) {
        const float t = static_cast<float>(v) / kSkinPassVertices;
        positions[v] = {std::cos(t * 40.0f), t * 4.0f, std::sin(t * 40.0f)};
        normals[v] = {std::cos(t * 40.0f), 0.0f, std::sin(t * 40.0f)};
        const int b = v * kSkinPassBones / kSkinPassVertices;
        weights[v] = {{0.4f, 0.3f, 0.2f, 0.1f},
                      {b, (b + 1) % kSkinPassBones, (b + 2) % kSkinPassBones, (b + 3) % kSkinPassBones}};
        if (v + 2 < kSkinPassVertices) {
            indices.insert(indices.end(), {static_cast<uint16_t>(v), static_cast<uint16_t>(v + 1),
                                           static_cast<uint16_t>(v + 2)});
        }
    }
    mesh->setVertices(positions.data(), kSkinPassVertices);
    mesh->setNormals(normals.data(), kSkinPassVertices);
    std::vector<Matrix4x4> poses(kSkinPassBones);
    for (Matrix4x4& pose : poses) {
        pose.setIdentity();
    }
    mesh->setBindPoses(poses.data(), kSkinPassBones);
    mesh->setBoneWeights(weights.data(), kSkinPassVertices);
    mesh->setSubMeshCount(1, false);
    mesh->setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                     kIndices16Bit);
    return mesh;
}

// 500 visible renderers of one mesh, each with its own bones.
struct SkinPassWorld {
    SkinPassWorld() {
        startEntityTestWorld(skinPassRegisterClasses, skinPassRegisterHandlers);
        installSkinningJobRoutine();
        device = new NullGraphicsDevice();
        setGraphicsDevice(device);
        Mesh* mesh = skinPassBuildMesh();
        for (int r = 0; r < kSkinPassRenderers; ++r) {
            auto* entity = skinPassProduce<Entity>();
            auto* transform = skinPassProduce<Transform>();
            entity->attachComponent(transform);
            auto* renderer = skinPassProduce<SkinningRenderer>();
            entity->attachComponent(renderer);
            DynamicArray<ObjectReference> bones;
            for (int b = 0; b < kSkinPassBones; ++b) {
                auto* boneEntity = skinPassProduce<Entity>();
                auto* bone = skinPassProduce<Transform>();
                boneEntity->attachComponent(bone);
                bone->setLocalPosition({0.01f * static_cast<float>(b), 0.0f, 0.0f});
                boneEntity->activate();
                bones.pushBack(ObjectReference{bone->getInstanceId()});
            }
            renderer->setBones(bones);
            renderer->setMesh(mesh);
            renderer->setQuality(4);
            entity->activate();
            renderer->onEnterView();
            renderers.push_back(renderer);
        }
        // The first pass makes every renderer's buffer.
        skinVisibleRenderers(false, nullptr);
    }
    ~SkinPassWorld() {
        stopEntityTestWorld();
        setGraphicsDevice(nullptr);
        delete device;
    }

    NullGraphicsDevice* device = nullptr;
    std::vector<SkinningRenderer*> renderers;
};

} // namespace

// The seconds that frames runs of the pass take.
double skinPassTimeFrames(int frames) {
    const double start = skinPassSeconds();
    for (int frame = 0; frame < frames; ++frame) {
        skinVisibleRenderers(false, nullptr);
    }
    return skinPassSeconds() - start;
}

void BM_SkinningPassSingleWorkerAgainstAllWorkers(benchmark::State& state) {
    constexpr int kFramesPerPhase = 3;
    SkinPassWorld world;
    double singleSeconds = 0.0, allSeconds = 0.0;
    int32_t workers = 0;
    for (auto _ : state) {
        destroyJobQueue();
        singleSeconds += skinPassTimeFrames(kFramesPerPhase);
        createJobQueue();
        workers = getJobQueue() != nullptr ? getJobQueue()->getWorkerCount() : 0;
        // One untimed frame lets the new workers start before the timed ones.
        skinVisibleRenderers(false, nullptr);
        allSeconds += skinPassTimeFrames(kFramesPerPhase);
    }
    destroyJobQueue();
    const double frames = static_cast<double>(state.iterations()) * kFramesPerPhase;
    state.counters["ratio"] = singleSeconds / allSeconds;
    state.counters["workers"] = workers;
    state.counters["processors"] = static_cast<double>(std::thread::hardware_concurrency());
    state.counters["single_ms"] = singleSeconds * 1000.0 / frames;
    state.counters["all_ms"] = allSeconds * 1000.0 / frames;
}
BENCHMARK(BM_SkinningPassSingleWorkerAgainstAllWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace vireo

BENCHMARK_MAIN();
