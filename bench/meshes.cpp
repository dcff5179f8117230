// Processor skinning: 1,000,000 vertices with positions and normals and four bones each, skinned by the
// mesh's job (SSE2 kernels) on one thread against a plain loop of the same width over the same vertices in
// the same run doing the same work: four-float SSE2 columns of the four matrices blended per bone, the
// position and normal transformed by them, the normal normalised with a square root and the approximate
// reciprocal (counter "ratio" = reference seconds / job seconds, results checked to agree first); and the
// same vertices split into 16 jobs run by a job queue of 1 and 3 workers with the waiting thread helping (2
// and 4 threads) against the same 16 jobs run by as many bare threads, kept for the benchmark as the queue
// keeps its workers and claiming jobs from one shared counter (counter "ratio" = bare-thread seconds / queue
// seconds, wall-clock time). Neither row has a speed aim; each label says so.
//
// Triangle strips and the radix sorter: 1,000,000 random keys ordered by the radix sorter against std::sort
// of the same keys ("ratio" = std::sort seconds / radix seconds), and the edge adjacency of a 256 x 256 quad
// grid (131,072 triangles) linked through radix passes against the same edges matched after a std::sort
// ("ratio"), with the whole strip building's rate ("strip_triangles_per_s").
#include "BenchBareThreads.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/Skinning.h"
#include "gfx/mesh/TriangleStrips.h"

#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <emmintrin.h>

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

    // The reference of the same work at the kernels' width: the four matrices' columns blended as SSE2
    // words, the position and the normal transformed by them, the normal normalised with a square root and
    // the approximate reciprocal.
    void skinReference() {
        const float* in = source.data();
        float* out = reference.data();
        for (int32_t v = 0; v < kSkinBenchVertices; ++v, in += 6, out += 6) {
            const BoneWeights4& w = weights[static_cast<size_t>(v)];
            __m128 c0 = _mm_setzero_ps(), c1 = _mm_setzero_ps(), c2 = _mm_setzero_ps(), c3 = _mm_setzero_ps();
            for (int k = 0; k < 4; ++k) {
                const float* m = bones[static_cast<size_t>(w.boneIndex[k])].m;
                const __m128 weight = _mm_set1_ps(w.weight[k]);
                c0 = _mm_add_ps(c0, _mm_mul_ps(weight, _mm_loadu_ps(m)));
                c1 = _mm_add_ps(c1, _mm_mul_ps(weight, _mm_loadu_ps(m + 4)));
                c2 = _mm_add_ps(c2, _mm_mul_ps(weight, _mm_loadu_ps(m + 8)));
                c3 = _mm_add_ps(c3, _mm_mul_ps(weight, _mm_loadu_ps(m + 12)));
            }
            const __m128 position =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(in[0])), _mm_mul_ps(c1, _mm_set1_ps(in[1]))),
                           _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(in[2])), c3));
            const __m128 normal =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(in[3])), _mm_mul_ps(c1, _mm_set1_ps(in[4]))),
                           _mm_mul_ps(c2, _mm_set1_ps(in[5])));
            float p[4];
            float n[4];
            _mm_storeu_ps(p, position);
            _mm_storeu_ps(n, normal);
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const float inverse = length > 0.0f ? _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(length))) : 0.0f;
            for (int r = 0; r < 3; ++r) {
                out[r] = p[r];
                out[3 + r] = n[r] * inverse;
            }
        }
    }

    // True when the job's output agrees with the reference's: positions within 1e-4 of their size, unit
    // normals within 2e-3 (both normalise with the approximate reciprocal).
    bool skinnedAgree() const {
        for (size_t i = 0; i < destination.size(); ++i) {
            const float tolerance = i % 6 < 3 ? 1e-4f * (1.0f + std::fabs(reference[i])) : 2e-3f;
            if (!(std::fabs(destination[i] - reference[i]) <= tolerance)) {
                return false;
            }
        }
        return true;
    }

    // The vertices split into count jobs.
    std::vector<SkinningJob> jobs(int32_t count) {
        std::vector<SkinningJob> out;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t first = i * (kSkinBenchVertices / count);
            const int32_t size = i == count - 1 ? kSkinBenchVertices - first : kSkinBenchVertices / count;
            out.push_back(job(first, size));
        }
        return out;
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
    executeSkinningJob(job);
    data.skinReference();
    if (!data.skinnedAgree()) {
        state.SkipWithError("the job's vertices differ from the reference's");
        job.releaseBuffer();
        return;
    }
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
    state.SetLabel("reference: plain SSE2 loop, four-float columns a bone, sqrt and approximate reciprocal; "
                   "no aim set");
}
BENCHMARK(BM_SkinOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkinJobQueue(benchmark::State& state) {
    SkinBenchData& data = skinBenchData();
    const int32_t workers = static_cast<int32_t>(state.range(0));
    constexpr int32_t kJobs = 16;
    std::vector<SkinningJob> jobs = data.jobs(kJobs);
    JobQueue queue(workers, 2, -1);
    double queueSeconds = 0.0, bareThreadSeconds = 0.0;
    // The order alternates between iterations so that neither side always runs on a warmer cache.
    bool bareThreadsFirst = false;
    // The reference: as many bare threads as the queue side has (its workers and the waiting thread), kept
    // for the benchmark as the queue keeps its workers, the caller one of them, each taking the next job from
    // a shared counter.
    BenchBareThreads bareThreads(workers + 1);
    auto runOnBareThreads = [&] {
        const double t0 = skinBenchSeconds();
        std::atomic<int32_t> next{0};
        bareThreads.runRound([&] {
            for (int32_t i = next.fetch_add(1); i < kJobs; i = next.fetch_add(1)) {
                executeSkinningJob(jobs[static_cast<size_t>(i)]);
            }
        });
        bareThreadSeconds += skinBenchSeconds() - t0;
    };
    for (auto _ : state) {
        if (bareThreadsFirst) {
            runOnBareThreads();
        }
        const double t0 = skinBenchSeconds();
        const int32_t group = queue.createGroup(kJobs);
        for (SkinningJob& job : jobs) {
            queue.scheduleJob(group, runSkinningJob, &job, nullptr);
        }
        queue.waitForGroup(group);
        queueSeconds += skinBenchSeconds() - t0;
        if (!bareThreadsFirst) {
            runOnBareThreads();
        }
        bareThreadsFirst = !bareThreadsFirst;
        benchmark::DoNotOptimize(data.destination.data());
    }
    queue.shutdown();
    for (SkinningJob& job : jobs) {
        job.releaseBuffer();
    }
    state.counters["ratio"] = bareThreadSeconds / queueSeconds;
    state.counters["threads"] = workers + 1;
    state.SetLabel(
        "reference: the same 16 jobs on as many bare threads, claimed from one counter; no aim set");
}
BENCHMARK(BM_SkinJobQueue)->ArgName("workers")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RadixSortKeys(benchmark::State& state) {
    constexpr uint32_t kKeys = 1000000;
    std::mt19937 random(3);
    std::vector<uint32_t> keys(kKeys);
    for (uint32_t& key : keys) {
        key = static_cast<uint32_t>(random());
    }
    double radixSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state) {
        RadixSorter sorter;
        const double t0 = skinBenchSeconds();
        sorter.sort(keys.data(), kKeys, false);
        const double t1 = skinBenchSeconds();
        std::vector<uint32_t> copy(keys);
        const double t2 = skinBenchSeconds();
        std::sort(copy.begin(), copy.end());
        const double t3 = skinBenchSeconds();
        radixSeconds += t1 - t0;
        referenceSeconds += t3 - t2;
        benchmark::DoNotOptimize(sorter.order());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["ratio"] = referenceSeconds / radixSeconds;
}
BENCHMARK(BM_RadixSortKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<uint32_t> stripBenchGrid(uint32_t size) {
    std::vector<uint32_t> out;
    out.reserve(6ull * size * size);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t v = y * (size + 1) + x;
            const uint32_t up = v + size + 1;
            out.insert(out.end(), {v, v + 1, up + 1, v, up + 1, up});
        }
    }
    return out;
}

// The plain way to find shared edges: sort (first, second, triangle) records, then pair equal neighbours.
uint32_t referenceSharedEdges(const std::vector<uint32_t>& indices) {
    std::vector<std::array<uint32_t, 3>> edges;
    edges.reserve(indices.size());
    for (size_t t = 0; t < indices.size() / 3; ++t) {
        const uint32_t* v = indices.data() + 3 * t;
        for (auto [a, b] : {std::pair{v[0], v[1]}, std::pair{v[0], v[2]}, std::pair{v[1], v[2]}}) {
            edges.push_back({std::min(a, b), std::max(a, b), static_cast<uint32_t>(t)});
        }
    }
    std::sort(edges.begin(), edges.end());
    uint32_t shared = 0;
    for (size_t i = 1; i < edges.size(); ++i) {
        shared += edges[i][0] == edges[i - 1][0] && edges[i][1] == edges[i - 1][1] ? 1 : 0;
    }
    return shared;
}

void BM_StripBuilding(benchmark::State& state) {
    const std::vector<uint32_t> indices = stripBenchGrid(256);
    const auto triangles = static_cast<uint32_t>(indices.size() / 3);
    double radixSeconds = 0.0, referenceSeconds = 0.0, stripSeconds = 0.0;
    for (auto _ : state) {
        TriangleAdjacency adjacency;
        const double t0 = skinBenchSeconds();
        const bool built = adjacency.build(triangles, nullptr, indices.data());
        const double t1 = skinBenchSeconds();
        const uint32_t shared = referenceSharedEdges(indices);
        const double t2 = skinBenchSeconds();
        std::vector<uint32_t> strip;
        const bool converted =
            convertToSingleStrip(indices.data(), static_cast<uint32_t>(indices.size()), strip);
        const double t3 = skinBenchSeconds();
        radixSeconds += t1 - t0;
        referenceSeconds += t2 - t1;
        stripSeconds += t3 - t2;
        benchmark::DoNotOptimize(built);
        benchmark::DoNotOptimize(shared);
        benchmark::DoNotOptimize(converted);
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["ratio"] = referenceSeconds / radixSeconds;
    state.counters["strip_triangles_per_s"] = double(state.iterations()) * triangles / stripSeconds;
}
BENCHMARK(BM_StripBuilding)->Unit(benchmark::kMillisecond)->UseRealTime();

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
