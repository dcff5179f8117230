// The frame's skinning pass over 500 visible skinned renderers of 2,000 vertices each (four bones per
// vertex, positions and normals) on the null device. The same frames run in the same process twice: without
// a job queue (the device runs every job on the calling thread: one worker) and with the process's job
// queue (every processor; one untimed frame first lets its workers start). The ratio is the single worker's
// time over all workers'; near-linear scaling gives a ratio near the processor count.
//
// Two more figures tell where scaling is lost. serial_ms is the pass with the job queue on and a skinning
// routine that does nothing: what the main thread does per frame besides the kernels (preparation, bone
// matrices, submission, scheduling and the wait), the part no worker count shortens; serial_share is its
// share of the single worker's frame, serial_cpu_share the same share of the main thread's processor time.
// The second row runs the same kernel over the same jobs (the pass's own, prepared once into each renderer's
// vertex copy) on bare threads: one thread against as many threads as the queue has workers, each claiming
// jobs from one shared counter. Its ratio is the machine's own ceiling for this work, which no scheduler can
// pass.
#include "gfx/mesh/Skinning.h"
#include "core/jobs/JobQueue.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "support/EntityTestWorld.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <time.h>

namespace vireo {

namespace {

constexpr int kSkinPassRenderers = 500;
constexpr int kSkinPassVertices = 2000;
constexpr int kSkinPassBones = 16;

double skinPassSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The calling thread's processor time: on a loaded machine it still tells the main thread's own work.
double skinPassThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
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

namespace {

uint32_t skinPassSkipJob(void*) {
    return 0;
}

// The pass's frames with the job queue on and kernels that do nothing: the main thread's part of a frame,
// in seconds and in the main thread's processor seconds.
double skinPassTimeSerialFrames(int frames, double& threadSeconds) {
    setSkinningJobRoutine(skinPassSkipJob);
    const double threadStart = skinPassThreadSeconds();
    const double seconds = skinPassTimeFrames(frames);
    threadSeconds += skinPassThreadSeconds() - threadStart;
    installSkinningJobRoutine();
    return seconds;
}

// The counters both rows share: the ratio, the counts and the milliseconds a frame of either side; returns
// the frames each side ran.
double skinPassReportScaling(benchmark::State& state, int framesPerPhase, double singleSeconds,
                             double allSeconds, int32_t workers) {
    const double frames = static_cast<double>(state.iterations()) * framesPerPhase;
    state.counters["ratio"] = singleSeconds / allSeconds;
    state.counters["workers"] = workers;
    state.counters["processors"] = static_cast<double>(std::thread::hardware_concurrency());
    state.counters["single_ms"] = singleSeconds * 1000.0 / frames;
    state.counters["all_ms"] = allSeconds * 1000.0 / frames;
    return frames;
}

int32_t skinPassWorkerCount() {
    return getJobQueue() != nullptr ? getJobQueue()->getWorkerCount() : 0;
}

} // namespace

void BM_SkinningPassSingleWorkerAgainstAllWorkers(benchmark::State& state) {
    constexpr int kFramesPerPhase = 3;
    SkinPassWorld world;
    double singleSeconds = 0.0, allSeconds = 0.0, serialSeconds = 0.0;
    double singleThreadSeconds = 0.0, serialThreadSeconds = 0.0;
    int32_t workers = 0;
    for (auto _ : state) {
        destroyJobQueue();
        const double threadStart = skinPassThreadSeconds();
        singleSeconds += skinPassTimeFrames(kFramesPerPhase);
        singleThreadSeconds += skinPassThreadSeconds() - threadStart;
        createJobQueue();
        workers = skinPassWorkerCount();
        // One untimed frame lets the new workers start before the timed ones.
        skinVisibleRenderers(false, nullptr);
        allSeconds += skinPassTimeFrames(kFramesPerPhase);
        serialSeconds += skinPassTimeSerialFrames(kFramesPerPhase, serialThreadSeconds);
    }
    destroyJobQueue();
    const double frames = skinPassReportScaling(state, kFramesPerPhase, singleSeconds, allSeconds, workers);
    state.counters["serial_ms"] = serialSeconds * 1000.0 / frames;
    // Shares of the single worker's frame; the one of processor times holds on a loaded machine too.
    state.counters["serial_share"] = serialSeconds / singleSeconds;
    state.counters["serial_cpu_share"] = serialThreadSeconds / singleThreadSeconds;
    state.counters["serial_cpu_ms"] = serialThreadSeconds * 1000.0 / frames;
}
BENCHMARK(BM_SkinningPassSingleWorkerAgainstAllWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// Every renderer's job of the pass, made once, writing into the renderer's own vertex copy.
struct SkinPassKernelJobs {
    explicit SkinPassKernelJobs(SkinPassWorld& world) {
        for (SkinningRenderer* renderer : world.renderers) {
            SkinningJob job;
            job.clear();
            if (renderer->prepareSkinningJob(renderer->channelMask, kSkinPrepareIntoCopy, job, nullptr)) {
                jobs.push_back(job);
            }
        }
    }
    ~SkinPassKernelJobs() {
        for (SkinningJob& job : jobs) {
            job.releaseBuffer();
        }
    }
    std::vector<SkinningJob> jobs;
};

// Bare threads (the ceiling must not carry any scheduler of ours): each frame every thread claims jobs from
// one counter until none is left; the frame ends when all have arrived at the barrier.
class SkinPassBareThreads {
public:
    SkinPassBareThreads(std::vector<SkinningJob>& jobs, int threadCount)
        : jobs(jobs), frameStart(threadCount + 1), frameEnd(threadCount + 1) {
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([this] { run(); });
        }
    }
    ~SkinPassBareThreads() {
        quit.store(true);
        frameStart.arrive_and_wait();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    void runFrame() {
        next.store(0);
        frameStart.arrive_and_wait();
        frameEnd.arrive_and_wait();
    }

private:
    void run() {
        for (;;) {
            frameStart.arrive_and_wait();
            if (quit.load()) {
                return;
            }
            for (size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
                executeSkinningJob(jobs[i]);
            }
            frameEnd.arrive_and_wait();
        }
    }

    std::vector<SkinningJob>& jobs;
    std::atomic<size_t> next{0};
    std::atomic<bool> quit{false};
    std::barrier<> frameStart, frameEnd;
    std::vector<std::thread> threads;
};

double skinPassTimeBareFrames(SkinPassBareThreads& threads, int frames) {
    const double start = skinPassSeconds();
    for (int frame = 0; frame < frames; ++frame) {
        threads.runFrame();
    }
    return skinPassSeconds() - start;
}

} // namespace

void BM_SkinningKernelOneBareThreadAgainstAsManyAsWorkers(benchmark::State& state) {
    constexpr int kFramesPerPhase = 3;
    SkinPassWorld world;
    SkinPassKernelJobs kernelJobs(world);
    createJobQueue();
    const int32_t workers = std::max(skinPassWorkerCount(), 1);
    destroyJobQueue();
    SkinPassBareThreads one(kernelJobs.jobs, 1);
    SkinPassBareThreads many(kernelJobs.jobs, workers);
    double oneSeconds = 0.0, manySeconds = 0.0;
    for (auto _ : state) {
        oneSeconds += skinPassTimeBareFrames(one, kFramesPerPhase);
        manySeconds += skinPassTimeBareFrames(many, kFramesPerPhase);
    }
    skinPassReportScaling(state, kFramesPerPhase, oneSeconds, manySeconds, workers);
}
BENCHMARK(BM_SkinningKernelOneBareThreadAgainstAsManyAsWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace vireo

BENCHMARK_MAIN();
