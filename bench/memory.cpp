// The engine's heaps against the C library's malloc and free on the same allocation patterns. Each
// benchmark runs its pattern on the engine allocator and on malloc in the same iteration and reports both
// times per operation and their ratio (engine / malloc; below 1 means faster than malloc).
#include "core/memory/MemoryManager.h"
#include "core/memory/PoolHeap.h"
#include "core/memory/StackAllocator.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace vireo {
namespace {

using MemoryBenchClock = std::chrono::steady_clock;

// Sizes 8 to 4096 bytes, spread evenly over the powers of two.
uint32_t memoryBenchSize(std::mt19937& rng) {
    std::uniform_real_distribution<double> exponent(3.0, 12.0);
    return static_cast<uint32_t>(std::exp2(exponent(rng)));
}

// Mixed lifetimes: each operation replaces the block of a random slot, so blocks live from one operation
// to thousands; some blocks are short-lived (freed right away).
struct MemoryBenchMixedOp {
    uint32_t slot;
    uint32_t size;
    bool transient;
};
constexpr int kMemoryBenchSlots = 1024;
constexpr int kMemoryBenchMixedOps = 4096;

std::vector<MemoryBenchMixedOp> memoryBenchMixedPattern(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<MemoryBenchMixedOp> ops(kMemoryBenchMixedOps);
    for (auto& op : ops) {
        // Slots skewed towards low numbers: those are replaced often (short lives), the others rarely.
        uint32_t a = rng() % kMemoryBenchSlots;
        uint32_t b = rng() % kMemoryBenchSlots;
        op.slot = a < b ? a : b;
        op.size = memoryBenchSize(rng);
        op.transient = rng() % 4 == 0;
    }
    return ops;
}

// Scoped scratch use: nested allocations mostly freed last-in first-out, some out of order, everything
// freed at the end of each frame.
struct MemoryBenchScratchOp {
    bool allocate;
    uint16_t index;
    uint32_t size;
};
constexpr int kMemoryBenchScratchLive = 8;

std::vector<MemoryBenchScratchOp> memoryBenchScratchPattern(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<MemoryBenchScratchOp> ops;
    for (int frame = 0; frame < 256; ++frame) {
        std::vector<uint16_t> live;
        uint16_t next = 0;
        for (int step = 0; step < 12; ++step) {
            if (live.empty() || (live.size() < kMemoryBenchScratchLive && rng() % 100 < 55)) {
                uint16_t index = next++ % kMemoryBenchScratchLive;
                bool used = false;
                for (uint16_t l : live) {
                    used = used || l == index;
                }
                if (used) {
                    continue;
                }
                ops.push_back({true, index, memoryBenchSize(rng)});
                live.push_back(index);
            } else {
                size_t pick = rng() % 5 == 0 ? rng() % live.size() : live.size() - 1;
                ops.push_back({false, live[pick], 0});
                live.erase(live.begin() + static_cast<long>(pick));
            }
        }
        while (!live.empty()) {
            ops.push_back({false, live.back(), 0});
            live.pop_back();
        }
    }
    return ops;
}

struct MemoryBenchMalloc {
    void* allocate(size_t size) { return std::malloc(size); }
    void release(void* p) { std::free(p); }
};

struct MemoryBenchPoolHeap {
    PoolHeap* heap;
    void* allocate(size_t size) { return heap->allocate(size, kDefaultMemoryAlignment); }
    void release(void* p) { heap->deallocate(p); }
};

struct MemoryBenchLabeled {
    MemoryLabel label;
    void* allocate(size_t size) {
        return allocateLabeled(size, kDefaultMemoryAlignment, label, kAllocNoFlags, __FILE__, __LINE__);
    }
    void release(void* p) { freeLabeled(p, label); }
};

template <typename Heap>
void memoryBenchRunMixed(Heap& heap, const std::vector<MemoryBenchMixedOp>& ops, void** slots) {
    for (const MemoryBenchMixedOp& op : ops) {
        if (op.transient) {
            auto* p = static_cast<char*>(heap.allocate(op.size));
            p[0] = 1;
            benchmark::DoNotOptimize(p);
            heap.release(p);
            continue;
        }
        if (slots[op.slot] != nullptr) {
            heap.release(slots[op.slot]);
        }
        auto* p = static_cast<char*>(heap.allocate(op.size));
        p[0] = 1;
        slots[op.slot] = p;
    }
}

template <typename Heap>
void memoryBenchRunScratch(Heap& heap, const std::vector<MemoryBenchScratchOp>& ops) {
    void* live[kMemoryBenchScratchLive] = {};
    for (const MemoryBenchScratchOp& op : ops) {
        if (op.allocate) {
            auto* p = static_cast<char*>(heap.allocate(op.size));
            p[0] = 1;
            live[op.index] = p;
        } else {
            heap.release(live[op.index]);
        }
    }
    benchmark::DoNotOptimize(live);
}

template <typename Heap> void memoryBenchReleaseSlots(Heap& heap, void** slots) {
    for (int i = 0; i < kMemoryBenchSlots; ++i) {
        if (slots[i] != nullptr) {
            heap.release(slots[i]);
            slots[i] = nullptr;
        }
    }
}

// Worker threads of a benchmark set up and tear down their memory-manager state like every engine thread.
struct MemoryBenchThreadScope {
    MemoryBenchThreadScope() : worker(!isMainThread()) {
        if (worker) {
            getMemoryManager()->threadInitialize(0);
        }
    }
    ~MemoryBenchThreadScope() {
        if (worker) {
            getMemoryManager()->shutdownAllocators();
        }
    }
    bool worker;
};

void memoryBenchSetCounters(benchmark::State& state, double engineSeconds, double mallocSeconds,
                            size_t opsPerIter) {
    const double ops = static_cast<double>(state.iterations()) * static_cast<double>(opsPerIter);
    state.counters["engine_ns"] =
        benchmark::Counter(engineSeconds * 1e9 / ops, benchmark::Counter::kAvgThreads);
    state.counters["malloc_ns"] =
        benchmark::Counter(mallocSeconds * 1e9 / ops, benchmark::Counter::kAvgThreads);
    state.counters["ratio"] =
        benchmark::Counter(engineSeconds / mallocSeconds, benchmark::Counter::kAvgThreads);
}

template <typename Heap> void memoryBenchMixed(benchmark::State& state, Heap heap) {
    const auto ops = memoryBenchMixedPattern(static_cast<unsigned>(1 + state.thread_index()));
    std::vector<void*> engineSlots(kMemoryBenchSlots, nullptr);
    std::vector<void*> mallocSlots(kMemoryBenchSlots, nullptr);
    MemoryBenchMalloc baseline;
    // Warm both to their steady state.
    memoryBenchRunMixed(heap, ops, engineSlots.data());
    memoryBenchRunMixed(baseline, ops, mallocSlots.data());
    MemoryBenchClock::duration engine{};
    MemoryBenchClock::duration libc{};
    for (auto _ : state) {
        auto t0 = MemoryBenchClock::now();
        memoryBenchRunMixed(heap, ops, engineSlots.data());
        auto t1 = MemoryBenchClock::now();
        memoryBenchRunMixed(baseline, ops, mallocSlots.data());
        auto t2 = MemoryBenchClock::now();
        engine += t1 - t0;
        libc += t2 - t1;
    }
    memoryBenchReleaseSlots(heap, engineSlots.data());
    memoryBenchReleaseSlots(baseline, mallocSlots.data());
    memoryBenchSetCounters(state, std::chrono::duration<double>(engine).count(),
                           std::chrono::duration<double>(libc).count(), ops.size());
}

template <typename Heap> void memoryBenchScratch(benchmark::State& state, Heap heap) {
    const auto ops = memoryBenchScratchPattern(static_cast<unsigned>(1 + state.thread_index()));
    MemoryBenchMalloc baseline;
    memoryBenchRunScratch(heap, ops);
    memoryBenchRunScratch(baseline, ops);
    MemoryBenchClock::duration engine{};
    MemoryBenchClock::duration libc{};
    for (auto _ : state) {
        auto t0 = MemoryBenchClock::now();
        memoryBenchRunScratch(heap, ops);
        auto t1 = MemoryBenchClock::now();
        memoryBenchRunScratch(baseline, ops);
        auto t2 = MemoryBenchClock::now();
        engine += t1 - t0;
        libc += t2 - t1;
    }
    memoryBenchSetCounters(state, std::chrono::duration<double>(engine).count(),
                           std::chrono::duration<double>(libc).count(), ops.size());
}

// A pool heap of its own per thread, unlocked: the heap itself.
void BM_PoolHeapMixed(benchmark::State& state) {
    PoolHeap heap("bench pool", 16 * 1048576, 1024, false);
    memoryBenchMixed(state, MemoryBenchPoolHeap{&heap});
}
BENCHMARK(BM_PoolHeapMixed)->Threads(1)->Threads(4)->UseRealTime();

// A locked pool heap of its own per thread: the cost of the lock without contention.
void BM_LockedPoolHeapMixed(benchmark::State& state) {
    PoolHeap heap("bench locked pool", 1048576, 0, true);
    memoryBenchMixed(state, MemoryBenchPoolHeap{&heap});
}
BENCHMARK(BM_LockedPoolHeapMixed)->Threads(1)->Threads(4)->UseRealTime();

// The engine's path: label 0 through the manager. Thread 0 is the main thread (unlocked heap); the other
// threads share the set's locked heap.
void BM_LabeledMixed(benchmark::State& state) {
    MemoryBenchThreadScope scope;
    memoryBenchMixed(state, MemoryBenchLabeled{kMemLabelDefault});
}
BENCHMARK(BM_LabeledMixed)->Threads(1)->Threads(4)->UseRealTime();

// Temporary allocations through label 79 on every thread's own block.
void BM_TempScratch(benchmark::State& state) {
    MemoryBenchThreadScope scope;
    memoryBenchScratch(state, MemoryBenchLabeled{kMemLabelTemp});
}
BENCHMARK(BM_TempScratch)->Threads(1)->Threads(4)->UseRealTime();

// A TempBlock used directly, as private scratch arenas do.
struct MemoryBenchTempBlock {
    TempBlock* block;
    void* allocate(size_t size) { return block->allocate(size, kDefaultMemoryAlignment); }
    void release(void* p) { block->deallocate(p); }
};

void BM_TempBlockScratch(benchmark::State& state) {
    TempBlock block(256 * 1024, "bench scratch");
    memoryBenchScratch(state, MemoryBenchTempBlock{&block});
}
BENCHMARK(BM_TempBlockScratch)->Threads(1)->Threads(4)->UseRealTime();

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
