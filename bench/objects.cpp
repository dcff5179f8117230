// Instance-id look-ups: findObjectByInstanceId over a map of registered objects with random ids, against the
// bare sparsehash dense map the engine's map is built on (same hasher, same reserved keys, no lock, as the
// engine's path takes none) and an unlocked std::unordered_map on the same keys. All three are timed in the
// same iteration; the counters give nanoseconds per look-up of each and the engine's time over each
// reference's (the goal is at most 1.2 times the bare map).
#include "core/containers/OpenHashMap.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_map>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kObjectsBenchKeyCount = 1 << 16;

struct ObjectsBenchWorld {
    std::vector<vireo::Object*> objects;
    std::vector<int32_t> keys;
    google::dense_hash_map<int32_t, vireo::Object*, vireo::OpenHashMapHasher<int32_t>> bare;
    std::unordered_map<int32_t, vireo::Object*> unordered;

    explicit ObjectsBenchWorld(int objectCount) {
        bare.set_empty_key(vireo::kInstanceIdMapEmptyKey);
        bare.set_deleted_key(vireo::kInstanceIdMapDeletedKey);
        objects.reserve(static_cast<size_t>(objectCount));
        for (int i = 0; i < objectCount; ++i) {
            vireo::Object* object = VIREO_NEW(vireo::Object, vireo::kMemLabelObject, vireo::kMemLabelObject,
                                              vireo::kCreateRegistered);
            vireo::registerObjectInstance(object);
            objects.push_back(object);
            bare.insert({object->getInstanceId(), object});
            unordered.emplace(object->getInstanceId(), object);
        }
        std::mt19937 random(12345);
        std::uniform_int_distribution<size_t> pick(0, objects.size() - 1);
        keys.reserve(kObjectsBenchKeyCount);
        for (int i = 0; i < kObjectsBenchKeyCount; ++i) {
            keys.push_back(objects[pick(random)]->getInstanceId());
        }
    }
    ~ObjectsBenchWorld() {
        for (vireo::Object* object : objects) {
            vireo::destroyObject(object);
        }
    }
    ObjectsBenchWorld(const ObjectsBenchWorld&) = delete;
    ObjectsBenchWorld& operator=(const ObjectsBenchWorld&) = delete;
};

void objectsBenchFindByInstanceId(benchmark::State& state) {
    auto owned = std::make_unique<ObjectsBenchWorld>(static_cast<int>(state.range(0)));
    ObjectsBenchWorld& world = *owned;
    using Clock = std::chrono::steady_clock;
    Clock::duration engine{};
    Clock::duration bare{};
    Clock::duration unordered{};
    uintptr_t sum = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        for (int32_t key : world.keys) {
            sum += reinterpret_cast<uintptr_t>(vireo::findObjectByInstanceId(key));
        }
        const Clock::time_point t1 = Clock::now();
        for (int32_t key : world.keys) {
            auto it = world.bare.find(key);
            sum += reinterpret_cast<uintptr_t>(it != world.bare.end() ? it->second : nullptr);
        }
        const Clock::time_point t2 = Clock::now();
        for (int32_t key : world.keys) {
            auto it = world.unordered.find(key);
            sum += reinterpret_cast<uintptr_t>(it != world.unordered.end() ? it->second : nullptr);
        }
        const Clock::time_point t3 = Clock::now();
        engine += t1 - t0;
        bare += t2 - t1;
        unordered += t3 - t2;
        benchmark::DoNotOptimize(sum);
    }
    const double lookups = static_cast<double>(state.iterations()) * kObjectsBenchKeyCount;
    const double engineSeconds = std::chrono::duration<double>(engine).count();
    const double bareSeconds = std::chrono::duration<double>(bare).count();
    const double unorderedSeconds = std::chrono::duration<double>(unordered).count();
    state.counters["engine_ns"] = engineSeconds * 1e9 / lookups;
    state.counters["sparsehash_ns"] = bareSeconds * 1e9 / lookups;
    state.counters["unordered_ns"] = unorderedSeconds * 1e9 / lookups;
    state.counters["ratio_vs_sparsehash"] = engineSeconds / bareSeconds;
    state.counters["ratio_vs_unordered"] = engineSeconds / unorderedSeconds;
}
BENCHMARK(objectsBenchFindByInstanceId)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    vireo::createClassRegistry();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vireo::destroyClassRegistry();
    return 0;
}
