// The physics SDK's radix sorter against what a user would write for the same job: std::stable_sort of
// an index array by the same keys (the ranks of a stable sort), on 100,000 unsigned integer keys with ties
// and on 100,000 random floats of both signs, measured in the same run. The results are checked equal
// before timing. Each iteration sorts with a fresh sorter (no rank order to reuse), as the reference starts
// from a fresh index array; the counter ratio_vs_stable_sort is the sorter's time over the reference's.
#include "physics-sdk/foundation/cooking/RadixSorter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kBenchKeys = 100000;

double benchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Key> std::vector<uint32_t> benchStableRanks(const std::vector<Key>& keys) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

template <typename Key> void benchRadixSort(RadixSorter& sorter, const std::vector<Key>& keys) {
    if constexpr (std::is_same_v<Key, float>) {
        sorter.sortFloats(keys.data(), static_cast<uint32_t>(keys.size()));
    } else {
        sorter.sortIntegers(keys.data(), static_cast<uint32_t>(keys.size()), kRadixSortUnsigned);
    }
}

template <typename Key>
void benchSortAgainstStableSort(benchmark::State& state, const std::vector<Key>& keys) {
    {
        RadixSorter sorter;
        benchRadixSort(sorter, keys);
        const std::vector<uint32_t> ranks(sorter.getRanks(), sorter.getRanks() + keys.size());
        if (ranks != benchStableRanks(keys)) {
            std::fprintf(stderr, "the radix sorter and std::stable_sort disagree\n");
            std::abort();
        }
    }
    double radix = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            RadixSorter sorter;
            benchRadixSort(sorter, keys);
            benchmark::DoNotOptimize(sorter.getRanks()[0]);
        }
        radix += benchSeconds(start);
        start = std::chrono::steady_clock::now();
        std::vector<uint32_t> order = benchStableRanks(keys);
        benchmark::DoNotOptimize(order.data());
        reference += benchSeconds(start);
    }
    state.counters["radix_ms"] = 1000.0 * radix / static_cast<double>(state.iterations());
    state.counters["stable_sort_ms"] = 1000.0 * reference / static_cast<double>(state.iterations());
    state.counters["ratio_vs_stable_sort"] = radix / reference;
}

void BM_RadixSorterUnsignedKeys(benchmark::State& state) {
    std::mt19937 random(5);
    std::vector<uint32_t> keys(kBenchKeys);
    for (uint32_t& k : keys) {
        k = random() % 50000; // ties, as edge keys of a mesh have
    }
    benchSortAgainstStableSort(state, keys);
}

void BM_RadixSorterFloatKeys(benchmark::State& state) {
    std::mt19937 random(6);
    std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
    std::vector<float> keys(kBenchKeys);
    for (float& k : keys) {
        k = spread(random);
    }
    // Equal negative keys would come out in the opposite order of a stable sort: keep the keys distinct.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::shuffle(keys.begin(), keys.end(), random);
    benchSortAgainstStableSort(state, keys);
}

BENCHMARK(BM_RadixSorterUnsignedKeys)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RadixSorterFloatKeys)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
