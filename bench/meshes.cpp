// Processor skinning: 1,000,000 vertices with positions and normals and four bones each, skinned by the
// mesh's job (SSE2 kernels) on one thread against a plain scalar loop over the same vertices in the same
// run (counter "ratio" = scalar seconds / job seconds); and the same vertices split into jobs on a job
// queue of 1, 2 and 4 workers (counter "ratio" against the one-thread scalar loop, wall-clock time).
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/Skinning.h"

#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kSkinBenchVertices = 1000000;
constexpr int32_t kSkinBenchBones = 64;
constexpr int32_t kSkinBenchStride = 24;

struct SkinBenchData {
    SkinBenchData() {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int32_t> bone(0, kSkinBenchBones - 1);
        source.resize(static_cast<size_t>(kSkinBenchVertices) * 6);
        for (float& f : source) {
            f = unit(random);
        }
        destination.resize(source.size());
        reference.resize(source.size());
        weights.resize(kSkinBenchVertices);
        for (BoneWeights4& w : weights) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                w.weight[k] = unit(random) + 1.5f;
                w.boneIndex[k] = bone(random);
                sum += w.weight[k];
            }
            for (float& x : w.weight) {
                x /= sum;
            }
        }
        bones.resize(kSkinBenchBones);
        for (Matrix4x4& m : bones) {
            for (float& e : m.m) {
                e = unit(random);
            }
            m.m[3] = m.m[7] = m.m[11] = 0.0f;
            m.m[15] = 1.0f;
        }
    }

    SkinningJob job(int32_t first, int32_t count) {
        SkinningJob j;
        j.clear();
        j.bonesPerVertex = 4;
        j.boneInfluences = weights.data() + first;
        j.boneCount = kSkinBenchBones;
        j.sourceVertices = source.data() + static_cast<size_t>(first) * 6;
        j.destinationVertices = destination.data() + static_cast<size_t>(first) * 6;
        j.sourceStride = j.destinationStride = kSkinBenchStride;
        j.normalOffset = 12;
        j.hasNormals = 1;
        j.vertexCount = count;
        allocateSkinningJobBuffer(j);
        std::memcpy(j.boneMatrices, bones.data(), bones.size() * sizeof(Matrix4x4));
        return j;
    }

    // The plain reference: blend the four matrices, transform, normalise with 1 / sqrt.
    void skinReference() {
        const float* in = source.data();
        float* out = reference.data();
        for (int32_t v = 0; v < kSkinBenchVertices; ++v, in += 6, out += 6) {
            float b[16] = {};
            const BoneWeights4& w = weights[static_cast<size_t>(v)];
            for (int k = 0; k < 4; ++k) {
                const float* m = bones[static_cast<size_t>(w.boneIndex[k])].m;
                for (int e = 0; e < 16; ++e) {
                    b[e] += w.weight[k] * m[e];
                }
            }
            for (int r = 0; r < 3; ++r) {
                out[r] = b[r] * in[0] + b[4 + r] * in[1] + b[8 + r] * in[2] + b[12 + r];
            }
            float n[3];
            for (int r = 0; r < 3; ++r) {
                n[r] = b[r] * in[3] + b[4 + r] * in[4] + b[8 + r] * in[5];
            }
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
            for (int r = 0; r < 3; ++r) {
                out[3 + r] = n[r] * inverse;
            }
        }
    }

    std::vector<float> source;
    std::vector<float> destination;
    std::vector<float> reference;
    std::vector<BoneWeights4> weights;
    std::vector<Matrix4x4> bones;
};

SkinBenchData& skinBenchData() {
    static SkinBenchData data;
    return data;
}

double skinBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_SkinOneThread(benchmark::State& state) {
    SkinBenchData& data = skinBenchData();
    SkinningJob job = data.job(0, kSkinBenchVertices);
    double jobSeconds = 0.0, scalarSeconds = 0.0;
    for (auto _ : state) {
        const double t0 = skinBenchSeconds();
        executeSkinningJob(job);
        const double t1 = skinBenchSeconds();
        data.skinReference();
        const double t2 = skinBenchSeconds();
        jobSeconds += t1 - t0;
        scalarSeconds += t2 - t1;
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::DoNotOptimize(data.reference.data());
    }
    job.releaseBuffer();
    state.counters["ratio"] = scalarSeconds / jobSeconds;
    state.counters["job_vertices_per_s"] = double(state.iterations()) * kSkinBenchVertices / jobSeconds;
}
BENCHMARK(BM_SkinOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkinJobQueue(benchmark::State& state) {
    SkinBenchData& data = skinBenchData();
    const int32_t workers = static_cast<int32_t>(state.range(0));
    constexpr int32_t kJobs = 16;
    std::vector<SkinningJob> jobs;
    for (int32_t i = 0; i < kJobs; ++i) {
        const int32_t first = i * (kSkinBenchVertices / kJobs);
        const int32_t count = i == kJobs - 1 ? kSkinBenchVertices - first : kSkinBenchVertices / kJobs;
        jobs.push_back(data.job(first, count));
    }
    JobQueue queue(workers, 2, -1);
    double queueSeconds = 0.0, scalarSeconds = 0.0;
    for (auto _ : state) {
        const double t0 = skinBenchSeconds();
        const int32_t group = queue.createGroup(kJobs);
        for (SkinningJob& job : jobs) {
            queue.scheduleJob(group, runSkinningJob, &job, nullptr);
        }
        queue.waitForGroup(group);
        const double t1 = skinBenchSeconds();
        data.skinReference();
        const double t2 = skinBenchSeconds();
        queueSeconds += t1 - t0;
        scalarSeconds += t2 - t1;
        benchmark::DoNotOptimize(data.destination.data());
    }
    queue.shutdown();
    for (SkinningJob& job : jobs) {
        job.releaseBuffer();
    }
    state.counters["ratio"] = scalarSeconds / queueSeconds;
}
BENCHMARK(BM_SkinJobQueue)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
