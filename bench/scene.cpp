// World-matrix queries over deep chains of 16, 128 and 1,024 transforms (the deepest the change walk
// reaches) and over a wide hierarchy: after the root moved, every transform's local-to-world matrix is
// asked for once, through the cache root first and leaf first (one multiply per level either way) and
// through the uncached product of the local matrices up the chain, root first and leaf first (which answers
// for values written without notice too; its memo of each level's product is dropped by every change, so
// after the move each level is multiplied once), in the same run. The chains print their time per node and
// its growth from the shortest to the longest; every walk aims at a growth of at most 1.3. The unchanged case
// shows the cost of a query the cache answers.
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/threads/ThreadId.h"
#include "world/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr int kSceneBenchWideChildren = 10000;

Transform* sceneBenchMakeTransform(int index) {
    auto* t =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    t->reset();
    const float angle = 0.01f * static_cast<float>(index % 97);
    const float s = 1.0f + 0.001f * static_cast<float>(index % 7);
    t->setLocalPositionRotationScale({0.1f, 0.2f * static_cast<float>(index % 3), 0.05f},
                                     {0.0f, std::sin(angle), 0.0f, std::cos(angle)}, {s, s, s});
    return t;
}

struct SceneBenchWorld {
    // deepChains[k]: a chain of kDepths[k] transforms, root first.
    static constexpr int kDepths[3] = {16, 128, 1024};
    std::vector<Transform*> deepChains[3];
    Transform* wideRoot = nullptr;
    std::vector<Transform*> wideChildren;

    SceneBenchWorld() {
        setMainThreadId(currentThreadId());
        initializeThreadAllocators();
        createClassRegistry();
        createObjectEventCallbackPool();
        registerTransformClass();
        runClassRegistrationCallbacks();
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < kDepths[k]; ++i) {
                Transform* t = sceneBenchMakeTransform(i);
                if (!deepChains[k].empty()) {
                    t->setParent(deepChains[k].back());
                }
                deepChains[k].push_back(t);
            }
        }
        wideRoot = sceneBenchMakeTransform(0);
        for (int i = 0; i < kSceneBenchWideChildren; ++i) {
            Transform* t = sceneBenchMakeTransform(i + 1);
            t->setParent(wideRoot);
            wideChildren.push_back(t);
        }
    }
};

SceneBenchWorld& sceneBenchWorld() {
    static SceneBenchWorld world;
    return world;
}

// Moving the root invalidates every cache below it (the same notification walk in both variants).
void sceneBenchMoveRoot(Transform* root, int64_t step) {
    root->setLocalPosition({0.001f * static_cast<float>(step % 1000), 0.0f, 0.0f});
}

// The most the time per node may grow from the shortest chain to the longest.
constexpr double kSceneBenchAimGrowth = 1.3;
constexpr int kSceneBenchTurns = 3;

enum class SceneBenchWalk { kRootFirstCached, kLeafFirstCached, kRootFirstUncached, kLeafFirstUncached };

// One update of a chain: the root moves, then every transform's world matrix is asked for once.
void sceneBenchUpdateChain(std::vector<Transform*>& chain, SceneBenchWalk walk, int64_t step) {
    sceneBenchMoveRoot(chain.front(), step);
    switch (walk) {
    case SceneBenchWalk::kRootFirstCached:
        for (Transform* t : chain) {
            Matrix4x4 m = t->getLocalToWorldMatrixCached();
            benchmark::DoNotOptimize(m);
        }
        break;
    case SceneBenchWalk::kLeafFirstCached:
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Matrix4x4 m = (*it)->getLocalToWorldMatrixCached();
            benchmark::DoNotOptimize(m);
        }
        break;
    case SceneBenchWalk::kRootFirstUncached:
        for (Transform* t : chain) {
            Matrix4x4 m = t->getLocalToWorldMatrix();
            benchmark::DoNotOptimize(m);
        }
        break;
    case SceneBenchWalk::kLeafFirstUncached:
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Matrix4x4 m = (*it)->getLocalToWorldMatrix();
            benchmark::DoNotOptimize(m);
        }
        break;
    }
}

// Updates until at least 50 ms have passed (after one warm-up update); nanoseconds per node.
double sceneBenchNsPerNode(std::vector<Transform*>& chain, SceneBenchWalk walk, int64_t& step) {
    sceneBenchUpdateChain(chain, walk, ++step);
    const auto start = std::chrono::steady_clock::now();
    int64_t updates = 0;
    std::chrono::steady_clock::duration elapsed{};
    do {
        sceneBenchUpdateChain(chain, walk, ++step);
        ++updates;
        elapsed = std::chrono::steady_clock::now() - start;
    } while (elapsed < std::chrono::milliseconds(50));
    return std::chrono::duration<double>(elapsed).count() * 1e9 /
           (static_cast<double>(updates) * static_cast<double>(chain.size()));
}

// The three chain lengths take turns; each length's median turn gives its time per node, and the growth is
// the longest chain's time per node over the shortest's.
void BM_DeepChainUpdate(benchmark::State& state) {
    const auto walk = static_cast<SceneBenchWalk>(state.range(0));
    SceneBenchWorld& world = sceneBenchWorld();
    std::vector<double> ns[3];
    int64_t step = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < kSceneBenchTurns; ++turn) {
            for (int k = 0; k < 3; ++k) {
                ns[k].push_back(sceneBenchNsPerNode(world.deepChains[k], walk, step));
            }
        }
    }
    double median[3];
    for (int k = 0; k < 3; ++k) {
        std::sort(ns[k].begin(), ns[k].end());
        median[k] = ns[k][ns[k].size() / 2];
    }
    state.counters["ns_per_node_16"] = median[0];
    state.counters["ns_per_node_128"] = median[1];
    state.counters["ns_per_node_1024"] = median[2];
    state.counters["growth"] = median[0] > 0 ? median[2] / median[0] : 0.0;
    state.counters["aim_growth"] = kSceneBenchAimGrowth;
}
BENCHMARK(BM_DeepChainUpdate)
    ->ArgName("walk")
    ->Arg(static_cast<int>(SceneBenchWalk::kRootFirstCached))
    ->Arg(static_cast<int>(SceneBenchWalk::kLeafFirstCached))
    ->Arg(static_cast<int>(SceneBenchWalk::kRootFirstUncached))
    ->Arg(static_cast<int>(SceneBenchWalk::kLeafFirstUncached))
    ->Iterations(1);

void BM_WideHierarchyAfterRootMoveCached(benchmark::State& state) {
    SceneBenchWorld& world = sceneBenchWorld();
    int64_t step = 0;
    for (auto _ : state) {
        sceneBenchMoveRoot(world.wideRoot, ++step);
        for (Transform* t : world.wideChildren) {
            Matrix4x4 m = t->getLocalToWorldMatrixCached();
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSceneBenchWideChildren);
}
BENCHMARK(BM_WideHierarchyAfterRootMoveCached);

void BM_WideHierarchyAfterRootMoveUncached(benchmark::State& state) {
    SceneBenchWorld& world = sceneBenchWorld();
    int64_t step = 0;
    for (auto _ : state) {
        sceneBenchMoveRoot(world.wideRoot, ++step);
        for (Transform* t : world.wideChildren) {
            Matrix4x4 m = t->getLocalToWorldMatrix();
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSceneBenchWideChildren);
}
BENCHMARK(BM_WideHierarchyAfterRootMoveUncached);

// Nothing changed: the cache answers every query, and so does the uncached form's memo.
void BM_WideHierarchyUnchangedCached(benchmark::State& state) {
    SceneBenchWorld& world = sceneBenchWorld();
    for (auto _ : state) {
        for (Transform* t : world.wideChildren) {
            Matrix4x4 m = t->getLocalToWorldMatrixCached();
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSceneBenchWideChildren);
}
BENCHMARK(BM_WideHierarchyUnchangedCached);

void BM_WideHierarchyUnchangedUncached(benchmark::State& state) {
    SceneBenchWorld& world = sceneBenchWorld();
    for (auto _ : state) {
        for (Transform* t : world.wideChildren) {
            Matrix4x4 m = t->getLocalToWorldMatrix();
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSceneBenchWideChildren);
}
BENCHMARK(BM_WideHierarchyUnchangedUncached);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
