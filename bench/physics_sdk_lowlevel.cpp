// The physics SDK's small-block allocator against Bullet's btPoolAllocator (the fixed-size pool a user of a
// physics library would pick for small records) and the C library's malloc, on the same 16-byte allocate
// and free patterns, each side run in the same iteration. A third reference is btPoolAllocator behind a
// std::recursive_mutex, a lock of the same kind as ours (re-entrant, sleeping when contended), taken for
// every call: the small-block allocator is shared by the layer's threads and holds its lock for every call,
// while Debian's Bullet is built without its thread-safe switch, so its pool takes no lock.
// The process has had a second thread before anything is timed, as the engine's always has (its job and
// physics worker threads): the C library takes its locks without the atomic instruction while a process has
// never had one, so in a one-thread process the locked reference would take no lock in effect.
// Before timing, one pass of each side checks that no block handed out overlaps another (each slot's bytes
// are still its own when it is freed). Counters: the nanoseconds per operation of each side and the
// small-block allocator's time over each reference's (below 1 means faster; the aim against the locked pool
// is at most 1.5). A side's time is its median pass times the passes.

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"

#include <LinearMath/btPoolAllocator.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

namespace vireo::physicssdk {
namespace {

using LowLevelBenchClock = std::chrono::steady_clock;

constexpr uint32_t kLowLevelBenchBlockBytes = 16;
constexpr uint32_t kLowLevelBenchSlots = 1024;
constexpr uint32_t kLowLevelBenchOps = 8192;

// Each operation gives back the block of a slot (when it holds one) and takes a new one: lives from one
// operation to thousands, as proxy lists and small records see them.
std::vector<uint32_t> lowLevelBenchMixedSlots() {
    std::mt19937 random(24103);
    std::vector<uint32_t> slots(kLowLevelBenchOps);
    for (uint32_t& slot : slots) {
        const uint32_t a = random() % kLowLevelBenchSlots;
        const uint32_t b = random() % kLowLevelBenchSlots;
        slot = a < b ? a : b;
    }
    return slots;
}

// The frees of a batch in a shuffled order.
std::vector<uint32_t> lowLevelBenchFreeOrder() {
    std::vector<uint32_t> order(kLowLevelBenchSlots);
    for (uint32_t i = 0; i < kLowLevelBenchSlots; ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(24104));
    return order;
}

struct SmallBlockSide {
    void* allocate() { return smallBlockAllocate(kLowLevelBenchBlockBytes); }
    void free(void* block) { smallBlockFree(block, kLowLevelBenchBlockBytes); }
};

struct BulletPoolSide {
    btPoolAllocator pool{kLowLevelBenchBlockBytes, kLowLevelBenchSlots};
    void* allocate() { return pool.allocate(kLowLevelBenchBlockBytes); }
    void free(void* block) { pool.freeMemory(block); }
};

struct LockedBulletPoolSide {
    btPoolAllocator pool{kLowLevelBenchBlockBytes, kLowLevelBenchSlots};
    std::recursive_mutex lock;
    void* allocate() {
        std::lock_guard<std::recursive_mutex> hold(lock);
        return pool.allocate(kLowLevelBenchBlockBytes);
    }
    void free(void* block) {
        std::lock_guard<std::recursive_mutex> hold(lock);
        pool.freeMemory(block);
    }
};

struct MallocSide {
    void* allocate() { return std::malloc(kLowLevelBenchBlockBytes); }
    void free(void* block) { std::free(block); }
};

// A side whose every block is checked against the live ones: none overlaps another, none is given back
// twice or unknown, each is pointer-aligned. Used for one untimed pass of each side.
template <typename Side> struct LowLevelBenchCheckedSide {
    Side& side;
    std::set<uintptr_t> live;
    bool sound = true;
    void* allocate() {
        void* block = side.allocate();
        const auto at = reinterpret_cast<uintptr_t>(block);
        const auto next = live.lower_bound(at);
        const bool overlapsNext = next != live.end() && *next < at + kLowLevelBenchBlockBytes;
        const bool overlapsPrevious =
            next != live.begin() && *std::prev(next) + kLowLevelBenchBlockBytes > at;
        if (block == nullptr || at % alignof(void*) != 0 || overlapsNext || overlapsPrevious) {
            sound = false;
        }
        live.insert(at);
        return block;
    }
    void free(void* block) {
        if (live.erase(reinterpret_cast<uintptr_t>(block)) != 1) {
            sound = false;
        }
        side.free(block);
    }
};

template <typename Side>
void lowLevelBenchMixedPass(Side& side, const std::vector<uint32_t>& slots, std::vector<void*>& held) {
    for (uint32_t slot : slots) {
        if (held[slot] != nullptr) {
            side.free(held[slot]);
        }
        void* block = side.allocate();
        std::memset(block, static_cast<int>(slot), kLowLevelBenchBlockBytes);
        held[slot] = block;
    }
    for (void*& block : held) {
        if (block != nullptr) {
            side.free(block);
            block = nullptr;
        }
    }
}

template <typename Side>
void lowLevelBenchBatchPass(Side& side, const std::vector<uint32_t>& order, std::vector<void*>& held) {
    for (uint32_t i = 0; i < kLowLevelBenchSlots; ++i) {
        held[i] = side.allocate();
        std::memset(held[i], static_cast<int>(i), kLowLevelBenchBlockBytes);
    }
    for (uint32_t i : order) {
        side.free(held[i]);
        held[i] = nullptr;
    }
}

struct LowLevelBenchTimes {
    std::vector<double> passes;
    double seconds() const {
        std::vector<double> sorted = passes;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2] * static_cast<double>(sorted.size());
    }
};

template <typename Side, typename Pass>
void lowLevelBenchTime(Side& side, Pass&& pass, LowLevelBenchTimes& times) {
    const auto start = LowLevelBenchClock::now();
    pass(side);
    times.passes.push_back(std::chrono::duration<double>(LowLevelBenchClock::now() - start).count());
}

void* lowLevelBenchAllocateHook(size_t size) {
    return std::malloc(size);
}

void lowLevelBenchFreeHook(void* block) {
    std::free(block);
}

// Runs the pattern on every side in each iteration and reports the times and ratios.
template <typename Pass> void lowLevelBenchRun(benchmark::State& state, uint32_t opsPerPass, Pass&& pass) {
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &lowLevelBenchAllocateHook;
    descriptor.free = &lowLevelBenchFreeHook;
    initializeLowLevelLayer(descriptor);
    SmallBlockSide small;
    BulletPoolSide bullet;
    LockedBulletPoolSide lockedBullet;
    MallocSide libc;
    LowLevelBenchTimes smallTimes, bulletTimes, lockedTimes, libcTimes;
    std::thread([] {}).join();
    auto checkedPass = [&pass](auto& side) {
        LowLevelBenchCheckedSide<std::remove_reference_t<decltype(side)>> checked{side, {}, true};
        pass(checked);
        return checked.sound && checked.live.empty();
    };
    if (!checkedPass(small) || !checkedPass(bullet) || !checkedPass(lockedBullet) || !checkedPass(libc)) {
        state.SkipWithError("a side handed out overlapping, unaligned or unknown blocks");
        shutdownLowLevelLayer();
        return;
    }
    for (auto _ : state) {
        lowLevelBenchTime(small, pass, smallTimes);
        lowLevelBenchTime(bullet, pass, bulletTimes);
        lowLevelBenchTime(lockedBullet, pass, lockedTimes);
        lowLevelBenchTime(libc, pass, libcTimes);
    }
    const double ops = static_cast<double>(opsPerPass) * static_cast<double>(state.iterations());
    auto nanoseconds = [ops](const LowLevelBenchTimes& times) { return times.seconds() * 1e9 / ops; };
    state.counters["small_ns"] = nanoseconds(smallTimes);
    state.counters["btpool_ns"] = nanoseconds(bulletTimes);
    state.counters["btpool_locked_ns"] = nanoseconds(lockedTimes);
    state.counters["malloc_ns"] = nanoseconds(libcTimes);
    state.counters["ratio_vs_btpool"] = smallTimes.seconds() / bulletTimes.seconds();
    state.counters["ratio_vs_btpool_locked"] = smallTimes.seconds() / lockedTimes.seconds();
    state.counters["ratio_vs_malloc"] = smallTimes.seconds() / libcTimes.seconds();
    shutdownLowLevelLayer();
}

void BM_SmallBlocksMixedLifetimes(benchmark::State& state) {
    const std::vector<uint32_t> slots = lowLevelBenchMixedSlots();
    std::vector<void*> held(kLowLevelBenchSlots, nullptr);
    // Every operation is one allocation and, from the slot's second use on, one free.
    lowLevelBenchRun(state, 2 * kLowLevelBenchOps,
                     [&](auto& side) { lowLevelBenchMixedPass(side, slots, held); });
}
BENCHMARK(BM_SmallBlocksMixedLifetimes)->Unit(benchmark::kMicrosecond);

void BM_SmallBlocksBatchThenShuffledFrees(benchmark::State& state) {
    const std::vector<uint32_t> order = lowLevelBenchFreeOrder();
    std::vector<void*> held(kLowLevelBenchSlots, nullptr);
    lowLevelBenchRun(state, 2 * kLowLevelBenchSlots,
                     [&](auto& side) { lowLevelBenchBatchPass(side, order, held); });
}
BENCHMARK(BM_SmallBlocksBatchThenShuffledFrees)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
