// Instance-id look-ups: findObjectByInstanceId over a map of registered objects with random ids, against a
// std::unordered_map look-up under a std::mutex on the same keys. Both are timed in the same iteration; the
// counters give look-ups per second of each and the speed-up of the engine's map.
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kObjectsBenchKeyCount = 1 << 16;

struct ObjectsBenchWorld {
    std::vector<vireo::Object*> objects;
    std::vector<int32_t> keys;
    std::unordered_map<int, vireo::Object*> baseline;
    std::mutex baselineMutex;

    explicit ObjectsBenchWorld(int objectCount) {
        objects.reserve(static_cast<size_t>(objectCount));
        for (int i = 0; i < objectCount; ++i) {
            vireo::Object* object = VIREO_NEW(vireo::Object, vireo::kMemLabelObject, vireo::kMemLabelObject,
                                              vireo::kCreateRegistered);
            vireo::registerObjectInstance(object);
            objects.push_back(object);
            baseline.emplace(object->getInstanceId(), object);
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
    ObjectsBenchWorld world(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    Clock::duration engine{};
    Clock::duration baseline{};
    uintptr_t sum = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int32_t key : world.keys) {
            sum += reinterpret_cast<uintptr_t>(vireo::findObjectByInstanceId(key));
        }
        const Clock::time_point middle = Clock::now();
        for (int32_t key : world.keys) {
            std::lock_guard<std::mutex> lock(world.baselineMutex);
            auto it = world.baseline.find(key);
            sum += reinterpret_cast<uintptr_t>(it != world.baseline.end() ? it->second : nullptr);
        }
        const Clock::time_point end = Clock::now();
        engine += middle - start;
        baseline += end - middle;
        benchmark::DoNotOptimize(sum);
    }
    const double lookups = static_cast<double>(state.iterations()) * kObjectsBenchKeyCount;
    const double engineSeconds = std::chrono::duration<double>(engine).count();
    const double baselineSeconds = std::chrono::duration<double>(baseline).count();
    state.counters["engine_lookups_per_s"] = benchmark::Counter(lookups / engineSeconds);
    state.counters["baseline_lookups_per_s"] = benchmark::Counter(lookups / baselineSeconds);
    state.counters["speedup_vs_baseline"] = benchmark::Counter(baselineSeconds / engineSeconds);
}
BENCHMARK(objectsBenchFindByInstanceId)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
