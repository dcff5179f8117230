// World-matrix queries over a deep chain and a wide hierarchy of transforms: after the root moved, every
// transform's local-to-world matrix is asked for once, through the cache (one multiply per level) and by
// recomputing the product of the local matrices up the chain, in the same run. The unchanged case shows
// the cost of a query the cache answers.
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/threads/ThreadId.h"
#include "world/Transform.h"

#include <benchmark/benchmark.h>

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
    static constexpr int kDepths[2] = {32, 256};
    std::vector<Transform*> deepChains[2];
    Transform* wideRoot = nullptr;
    std::vector<Transform*> wideChildren;

    SceneBenchWorld() {
        setMainThreadId(currentThreadId());
        initializeThreadAllocators();
        createClassRegistry();
        createObjectEventCallbackPool();
        registerTransformClass();
        runClassRegistrationCallbacks();
        for (int k = 0; k < 2; ++k) {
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

int sceneBenchDepthIndex(const benchmark::State& state) {
    return state.range(0) == SceneBenchWorld::kDepths[0] ? 0 : 1;
}

void BM_DeepChainAfterRootMoveCached(benchmark::State& state) {
    std::vector<Transform*>& chain = sceneBenchWorld().deepChains[sceneBenchDepthIndex(state)];
    int64_t step = 0;
    for (auto _ : state) {
        sceneBenchMoveRoot(chain.front(), ++step);
        for (Transform* t : chain) {
            Matrix4x4 m = t->getLocalToWorldMatrixCached();
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chain.size()));
}
BENCHMARK(BM_DeepChainAfterRootMoveCached)->Arg(32)->Arg(256);

void BM_DeepChainAfterRootMoveUncached(benchmark::State& state) {
    std::vector<Transform*>& chain = sceneBenchWorld().deepChains[sceneBenchDepthIndex(state)];
    int64_t step = 0;
    for (auto _ : state) {
        sceneBenchMoveRoot(chain.front(), ++step);
        for (Transform* t : chain) {
            Matrix4x4 m = t->getLocalToWorldMatrix();
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chain.size()));
}
BENCHMARK(BM_DeepChainAfterRootMoveUncached)->Arg(32)->Arg(256);

// Leaf first: the cached walk fills the whole chain in passes of at most 31 levels.
void BM_DeepChainLeafFirstCached(benchmark::State& state) {
    std::vector<Transform*>& chain = sceneBenchWorld().deepChains[sceneBenchDepthIndex(state)];
    int64_t step = 0;
    for (auto _ : state) {
        sceneBenchMoveRoot(chain.front(), ++step);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Matrix4x4 m = (*it)->getLocalToWorldMatrixCached();
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chain.size()));
}
BENCHMARK(BM_DeepChainLeafFirstCached)->Arg(32)->Arg(256);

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

// Nothing changed: the cache answers every query; the uncached form multiplies anyway.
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
