// Instance-id look-ups: findObjectByInstanceId over a map of registered objects with random ids, against the
// bare sparsehash dense map the engine's map is built on (same hasher, reserved keys, settings and history
// of inserts and erases, no lock, as the engine's path takes none) and an unlocked std::unordered_map on the
// same keys. All three are timed in the same iteration, in turns; the counters give nanoseconds per look-up
// of each (the median iteration) and the engine's time over each reference's (the goal is at most 1.2 times
// the bare map).
#include "core/containers/OpenHashMap.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kObjectsBenchKeyCount = 1 << 16;

// The bare map: the engine map's hasher, reserved keys, starting size and never-shrink setting, given the
// same inserts and erases in the same order through every world of the run, so that both tables have the
// same size and the same deleted entries and the look-up paths alone differ.
using ObjectsBenchBareMap =
    google::dense_hash_map<int32_t, vireo::Object*, vireo::OpenHashMapHasher<int32_t>>;

ObjectsBenchBareMap& objectsBenchBareMap() {
    static ObjectsBenchBareMap map = [] {
        // One below half the engine map's starting bucket count gives the table that many buckets.
        ObjectsBenchBareMap made(vireo::kInstanceIdMapMinimumBuckets / 2 - 1);
        made.set_empty_key(vireo::kInstanceIdMapEmptyKey);
        made.set_deleted_key(vireo::kInstanceIdMapDeletedKey);
        made.min_load_factor(0.0f);
        return made;
    }();
    return map;
}

struct ObjectsBenchWorld {
    std::vector<vireo::Object*> objects;
    std::vector<int32_t> keys;
    ObjectsBenchBareMap& bare = objectsBenchBareMap();
    std::unordered_map<int32_t, vireo::Object*> unordered;

    explicit ObjectsBenchWorld(int objectCount) {
        objects.reserve(static_cast<size_t>(objectCount));
        for (int i = 0; i < objectCount; ++i) {
            vireo::Object* object = VIREO_NEW(vireo::Object, vireo::kMemLabelObject, vireo::kMemLabelObject,
                                              vireo::kCreateRegistered);
            vireo::registerObjectInstance(object);
            objects.push_back(object);
            // As the engine's registration does.
            bare.resize(bare.size() + 1);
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
            bare.erase(object->getInstanceId());
            vireo::destroyObject(object);
        }
    }
    ObjectsBenchWorld(const ObjectsBenchWorld&) = delete;
    ObjectsBenchWorld& operator=(const ObjectsBenchWorld&) = delete;
};

using ObjectsBenchClock = std::chrono::steady_clock;

// One side's look-ups of every key; the sum of the found pointers goes into sum.
template <typename Find>
ObjectsBenchClock::duration objectsBenchTimeLookups(const std::vector<int32_t>& keys, uintptr_t& sum,
                                                    Find find) {
    const ObjectsBenchClock::time_point start = ObjectsBenchClock::now();
    for (int32_t key : keys) {
        sum += reinterpret_cast<uintptr_t>(find(key));
    }
    return ObjectsBenchClock::now() - start;
}

// The median of a side's iteration times, in seconds per iteration.
double objectsBenchMedianSeconds(std::vector<ObjectsBenchClock::duration> times) {
    if (times.empty()) {
        return 0;
    }
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
    return std::chrono::duration<double>(times[times.size() / 2]).count();
}

void objectsBenchFindByInstanceId(benchmark::State& state) {
    auto owned = std::make_unique<ObjectsBenchWorld>(static_cast<int>(state.range(0)));
    ObjectsBenchWorld& world = *owned;
    std::vector<ObjectsBenchClock::duration> engine;
    std::vector<ObjectsBenchClock::duration> bare;
    std::vector<ObjectsBenchClock::duration> unordered;
    uintptr_t sum = 0;
    int turn = 0;
    for (auto _ : state) {
        // The sides take turns at going first, so that none always finds the caches as another left them.
        for (int side = 0; side < 3; ++side) {
            switch ((turn + side) % 3) {
            case 0:
                engine.push_back(objectsBenchTimeLookups(
                    world.keys, sum, [](int32_t key) { return vireo::findObjectByInstanceId(key); }));
                break;
            case 1:
                bare.push_back(objectsBenchTimeLookups(world.keys, sum, [&](int32_t key) {
                    auto it = world.bare.find(key);
                    return it != world.bare.end() ? it->second : nullptr;
                }));
                break;
            default:
                unordered.push_back(objectsBenchTimeLookups(world.keys, sum, [&](int32_t key) {
                    auto it = world.unordered.find(key);
                    return it != world.unordered.end() ? it->second : nullptr;
                }));
                break;
            }
        }
        ++turn;
        benchmark::DoNotOptimize(sum);
    }
    // Medians: on a machine shared with other work an iteration that lost its core would otherwise count.
    const double engineSeconds = objectsBenchMedianSeconds(engine);
    const double bareSeconds = objectsBenchMedianSeconds(bare);
    const double unorderedSeconds = objectsBenchMedianSeconds(unordered);
    state.counters["engine_ns"] = engineSeconds * 1e9 / kObjectsBenchKeyCount;
    state.counters["sparsehash_ns"] = bareSeconds * 1e9 / kObjectsBenchKeyCount;
    state.counters["unordered_ns"] = unorderedSeconds * 1e9 / kObjectsBenchKeyCount;
    state.counters["ratio_vs_sparsehash"] = engineSeconds / bareSeconds;
    state.counters["ratio_vs_unordered"] = engineSeconds / unorderedSeconds;
    // Both tables have the same size: the look-up paths alone differ.
    state.counters["engine_buckets"] = static_cast<double>(vireo::getInstanceIdMap()->bucket_count());
    state.counters["sparsehash_buckets"] = static_cast<double>(world.bare.bucket_count());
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
