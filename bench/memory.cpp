// The engine's heaps against the C library's malloc, mimalloc and jemalloc on the same allocation patterns.
// Each benchmark runs its pattern on the engine allocator and on every reference in the same iteration and
// reports the times per operation and the engine's time over each reference's (below 1 means faster). A
// side's time is its median pass times the passes, so that a pass that lost its core counts as a usual one.
//
// Both peers replace malloc when linked, so they are loaded privately (dlopen with RTLD_LOCAL) and called
// through their own entry points (mi_malloc / mi_free, mallocx / dallocx): the engine and the C library
// keep glibc's malloc. A peer that cannot be loaded is left out and reported once.
//
// The process has had a second thread before anything is timed, as the engine's always has: the C library
// takes its locks without the atomic instruction while a process has never had one. Before timing, one
// pass of each pattern on each side runs through a checking wrapper: every live block is recorded, none
// overlaps another, each has the alignment its allocator promises and keeps its bytes until it is freed.
#include "core/memory/MemoryManager.h"
#include "core/memory/PoolHeap.h"
#include "core/memory/StackAllocator.h"
#include "core/threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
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

// A peer allocator loaded from its shared library, called through its own allocate and free functions.
struct MemoryBenchPeerLibrary {
    using Allocate = void* (*)(size_t);
    using AllocateFlags = void* (*)(size_t, int);
    using Release = void (*)(void*);
    using ReleaseFlags = void (*)(void*, int);
    Allocate allocate = nullptr;
    AllocateFlags allocateFlags = nullptr;
    Release release = nullptr;
    ReleaseFlags releaseFlags = nullptr;
    bool loaded() const {
        return (allocate != nullptr || allocateFlags != nullptr) &&
               (release != nullptr || releaseFlags != nullptr);
    }
};

void* memoryBenchLoadLibrary(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "memory benchmark: %s not loaded (%s); its column stays 0\n", soname, dlerror());
    }
    return handle;
}

const MemoryBenchPeerLibrary& memoryBenchMimallocLibrary() {
    static const MemoryBenchPeerLibrary library = [] {
        MemoryBenchPeerLibrary peer;
        if (void* handle = memoryBenchLoadLibrary("libmimalloc.so.2")) {
            peer.allocate = reinterpret_cast<MemoryBenchPeerLibrary::Allocate>(dlsym(handle, "mi_malloc"));
            peer.release = reinterpret_cast<MemoryBenchPeerLibrary::Release>(dlsym(handle, "mi_free"));
        }
        return peer;
    }();
    return library;
}

const MemoryBenchPeerLibrary& memoryBenchJemallocLibrary() {
    static const MemoryBenchPeerLibrary library = [] {
        MemoryBenchPeerLibrary peer;
        if (void* handle = memoryBenchLoadLibrary("libjemalloc.so.2")) {
            peer.allocateFlags =
                reinterpret_cast<MemoryBenchPeerLibrary::AllocateFlags>(dlsym(handle, "mallocx"));
            peer.releaseFlags =
                reinterpret_cast<MemoryBenchPeerLibrary::ReleaseFlags>(dlsym(handle, "dallocx"));
        }
        return peer;
    }();
    return library;
}

struct MemoryBenchMimalloc {
    const MemoryBenchPeerLibrary* library;
    void* allocate(size_t size) { return library->allocate(size); }
    void release(void* p) { library->release(p); }
};

struct MemoryBenchJemalloc {
    const MemoryBenchPeerLibrary* library;
    void* allocate(size_t size) { return library->allocateFlags(size, 0); }
    void release(void* p) { library->releaseFlags(p, 0); }
};

struct MemoryBenchPoolHeap {
    PoolHeap* heap;
    void* allocate(size_t size) { return heap->allocate(size, kDefaultMemoryAlignment); }
    void release(void* p) { heap->deallocate(p); }
};

// The label is a constant, as at the engine's call sites (VIREO_MALLOC and VIREO_FREE name it).
template <MemoryLabel kLabel> struct MemoryBenchLabeled {
    void* allocate(size_t size) {
        return allocateLabeled(size, kDefaultMemoryAlignment, kLabel, kAllocNoFlags, __FILE__, __LINE__);
    }
    void release(void* p) { freeLabeled(p, kLabel); }
};

// A side whose every block is checked against the live ones, for one untimed pass: none is null or
// overlaps another, each is aligned to the side's promise, its bytes after the first (which the patterns
// write) are still the tag written at its allocation when it is freed, and none is freed twice or unknown.
// The engine's heaps align every block to 16 bytes; the C rule asks only the largest power of two that
// fits the size, up to 16 (mimalloc and jemalloc give 8-byte blocks 8).
template <typename Heap> struct MemoryBenchCheckedHeap {
    Heap& heap;
    bool alignsEveryBlock;
    std::map<uintptr_t, size_t> live;
    bool sound = true;

    static unsigned char tagOf(uintptr_t at) { return static_cast<unsigned char>((at >> 4) * 37 + 11); }

    void* allocate(size_t size) {
        void* p = heap.allocate(size);
        const auto at = reinterpret_cast<uintptr_t>(p);
        size_t align = kDefaultMemoryAlignment;
        while (!alignsEveryBlock && align > size) {
            align /= 2;
        }
        const auto next = live.lower_bound(at);
        const bool overlapsNext = next != live.end() && next->first < at + size;
        const bool overlapsPrevious =
            next != live.begin() && std::prev(next)->first + std::prev(next)->second > at;
        if (p == nullptr || at % align != 0 || overlapsNext || overlapsPrevious) {
            sound = false;
            return p;
        }
        std::memset(p, tagOf(at), size);
        live.emplace(at, size);
        return p;
    }
    void release(void* p) {
        const auto found = live.find(reinterpret_cast<uintptr_t>(p));
        if (found == live.end()) {
            sound = false;
            return;
        }
        const auto* bytes = static_cast<const unsigned char*>(p);
        for (size_t i = 1; i < found->second; ++i) {
            sound = sound && bytes[i] == tagOf(found->first);
        }
        live.erase(found);
        heap.release(p);
    }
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

// One untimed pass of a pattern through the checking wrapper; true when every block was sound and every
// one was freed.
template <typename Heap, typename Run>
bool memoryBenchCheckedPass(Heap& heap, bool alignsEveryBlock, Run&& run) {
    MemoryBenchCheckedHeap<Heap> checked{heap, alignsEveryBlock, {}, true};
    run(checked);
    return checked.sound && checked.live.empty();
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

// The passes of one side. Its time is the median pass times the number of passes: on a machine shared with
// other work a pass that lost its core for a while would otherwise weigh as much as all the others.
struct MemoryBenchSideTime {
    std::vector<MemoryBenchClock::duration> passes;
    MemoryBenchSideTime& operator+=(MemoryBenchClock::duration d) {
        passes.push_back(d);
        return *this;
    }
};

// Times of one benchmark: the engine's and each reference's, over the iterations.
struct MemoryBenchTimes {
    MemoryBenchSideTime engine;
    MemoryBenchSideTime libc;
    MemoryBenchSideTime mimalloc;
    MemoryBenchSideTime jemalloc;
};

double memoryBenchSeconds(MemoryBenchClock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double memoryBenchSeconds(const MemoryBenchSideTime& side) {
    if (side.passes.empty()) {
        return 0;
    }
    std::vector<MemoryBenchClock::duration> sorted = side.passes;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    return memoryBenchSeconds(sorted[sorted.size() / 2]) * static_cast<double>(sorted.size());
}

void memoryBenchSetCounters(benchmark::State& state, const MemoryBenchTimes& times, size_t opsPerIter) {
    const double ops = static_cast<double>(state.iterations()) * static_cast<double>(opsPerIter);
    auto perOp = [&](const MemoryBenchSideTime& d) {
        return benchmark::Counter(memoryBenchSeconds(d) * 1e9 / ops, benchmark::Counter::kAvgThreads);
    };
    auto ratio = [&](const MemoryBenchSideTime& reference) {
        const double seconds = memoryBenchSeconds(reference);
        return benchmark::Counter(seconds > 0 ? memoryBenchSeconds(times.engine) / seconds : 0.0,
                                  benchmark::Counter::kAvgThreads);
    };
    state.counters["engine_ns"] = perOp(times.engine);
    state.counters["malloc_ns"] = perOp(times.libc);
    state.counters["mimalloc_ns"] = perOp(times.mimalloc);
    state.counters["jemalloc_ns"] = perOp(times.jemalloc);
    state.counters["ratio"] = ratio(times.libc);
    state.counters["ratio_vs_mimalloc"] = ratio(times.mimalloc);
    state.counters["ratio_vs_jemalloc"] = ratio(times.jemalloc);
    // The same ratio over the worker threads alone (thread 0 is the main thread, with its own heap):
    // each worker's share is scaled so that the average over all threads is the workers' average.
    const int threads = state.threads();
    if (threads > 1) {
        const double seconds = memoryBenchSeconds(times.mimalloc);
        const double workerRatio = isMainThread() || seconds <= 0
                                       ? 0.0
                                       : memoryBenchSeconds(times.engine) / seconds * threads / (threads - 1);
        state.counters["workers_ratio_vs_mimalloc"] =
            benchmark::Counter(workerRatio, benchmark::Counter::kAvgThreads);
    }
}

// The aim of a benchmark's engine time over mimalloc's, printed beside the ratio.
void memoryBenchSetAim(benchmark::State& state, double aimVsMimalloc) {
    state.counters["aim_vs_mimalloc"] = benchmark::Counter(aimVsMimalloc, benchmark::Counter::kAvgThreads);
}

// Runs one pattern on one heap and adds its time.
template <typename Run> void memoryBenchTimed(MemoryBenchSideTime& total, Run&& run) {
    auto t0 = MemoryBenchClock::now();
    run();
    total += MemoryBenchClock::now() - t0;
}

template <typename Heap> void memoryBenchMixed(benchmark::State& state, Heap heap) {
    const auto ops = memoryBenchMixedPattern(static_cast<unsigned>(1 + state.thread_index()));
    const MemoryBenchPeerLibrary& mi = memoryBenchMimallocLibrary();
    const MemoryBenchPeerLibrary& je = memoryBenchJemallocLibrary();
    MemoryBenchMalloc libc;
    MemoryBenchMimalloc mimalloc{&mi};
    MemoryBenchJemalloc jemalloc{&je};
    std::vector<void*> engineSlots(kMemoryBenchSlots, nullptr);
    std::vector<void*> mallocSlots(kMemoryBenchSlots, nullptr);
    std::vector<void*> mimallocSlots(kMemoryBenchSlots, nullptr);
    std::vector<void*> jemallocSlots(kMemoryBenchSlots, nullptr);
    auto checkedMixed = [&](auto& side, bool alignsEveryBlock) {
        return memoryBenchCheckedPass(side, alignsEveryBlock, [&](auto& checked) {
            std::vector<void*> slots(kMemoryBenchSlots, nullptr);
            memoryBenchRunMixed(checked, ops, slots.data());
            memoryBenchReleaseSlots(checked, slots.data());
        });
    };
    if (!checkedMixed(heap, true) || !checkedMixed(libc, false) ||
        (mi.loaded() && !checkedMixed(mimalloc, false)) || (je.loaded() && !checkedMixed(jemalloc, false))) {
        state.SkipWithError("a side handed out a null, overlapping, unaligned or overwritten block");
        return;
    }
    MemoryBenchTimes times;
    MemoryBenchTimes warm;
    auto pass = [&](MemoryBenchTimes& into) {
        memoryBenchTimed(into.engine, [&] { memoryBenchRunMixed(heap, ops, engineSlots.data()); });
        memoryBenchTimed(into.libc, [&] { memoryBenchRunMixed(libc, ops, mallocSlots.data()); });
        if (mi.loaded()) {
            memoryBenchTimed(into.mimalloc,
                             [&] { memoryBenchRunMixed(mimalloc, ops, mimallocSlots.data()); });
        }
        if (je.loaded()) {
            memoryBenchTimed(into.jemalloc,
                             [&] { memoryBenchRunMixed(jemalloc, ops, jemallocSlots.data()); });
        }
    };
    // The first pass warms every heap to its steady state and is not counted.
    pass(warm);
    for (auto _ : state) {
        pass(times);
    }
    memoryBenchReleaseSlots(heap, engineSlots.data());
    memoryBenchReleaseSlots(libc, mallocSlots.data());
    if (mi.loaded()) {
        memoryBenchReleaseSlots(mimalloc, mimallocSlots.data());
    }
    if (je.loaded()) {
        memoryBenchReleaseSlots(jemalloc, jemallocSlots.data());
    }
    memoryBenchSetCounters(state, times, ops.size());
}

template <typename Heap> void memoryBenchScratch(benchmark::State& state, Heap heap) {
    const auto ops = memoryBenchScratchPattern(static_cast<unsigned>(1 + state.thread_index()));
    const MemoryBenchPeerLibrary& mi = memoryBenchMimallocLibrary();
    const MemoryBenchPeerLibrary& je = memoryBenchJemallocLibrary();
    MemoryBenchMalloc libc;
    MemoryBenchMimalloc mimalloc{&mi};
    MemoryBenchJemalloc jemalloc{&je};
    // A running program's heap holds a working set beside its scratch use; a heap left empty between
    // frames would be measured returning and faulting its pages again, which no program sees. Each
    // reference keeps the mixed pattern's blocks alive while the scratch passes run.
    const auto residentOps = memoryBenchMixedPattern(static_cast<unsigned>(101 + state.thread_index()));
    std::vector<void*> mallocResident(kMemoryBenchSlots, nullptr);
    std::vector<void*> mimallocResident(kMemoryBenchSlots, nullptr);
    std::vector<void*> jemallocResident(kMemoryBenchSlots, nullptr);
    memoryBenchRunMixed(libc, residentOps, mallocResident.data());
    if (mi.loaded()) {
        memoryBenchRunMixed(mimalloc, residentOps, mimallocResident.data());
    }
    if (je.loaded()) {
        memoryBenchRunMixed(jemalloc, residentOps, jemallocResident.data());
    }
    auto checkedScratch = [&](auto& side, bool alignsEveryBlock) {
        return memoryBenchCheckedPass(side, alignsEveryBlock,
                                      [&](auto& checked) { memoryBenchRunScratch(checked, ops); });
    };
    bool sound = checkedScratch(heap, true) && checkedScratch(libc, false) &&
                 (!mi.loaded() || checkedScratch(mimalloc, false)) &&
                 (!je.loaded() || checkedScratch(jemalloc, false));
    MemoryBenchTimes times;
    MemoryBenchTimes warm;
    auto pass = [&](MemoryBenchTimes& into) {
        memoryBenchTimed(into.engine, [&] { memoryBenchRunScratch(heap, ops); });
        memoryBenchTimed(into.libc, [&] { memoryBenchRunScratch(libc, ops); });
        if (mi.loaded()) {
            memoryBenchTimed(into.mimalloc, [&] { memoryBenchRunScratch(mimalloc, ops); });
        }
        if (je.loaded()) {
            memoryBenchTimed(into.jemalloc, [&] { memoryBenchRunScratch(jemalloc, ops); });
        }
    };
    if (sound) {
        pass(warm);
        for (auto _ : state) {
            pass(times);
        }
    } else {
        state.SkipWithError("a side handed out a null, overlapping, unaligned or overwritten block");
    }
    memoryBenchReleaseSlots(libc, mallocResident.data());
    if (mi.loaded()) {
        memoryBenchReleaseSlots(mimalloc, mimallocResident.data());
    }
    if (je.loaded()) {
        memoryBenchReleaseSlots(jemalloc, jemallocResident.data());
    }
    memoryBenchSetCounters(state, times, ops.size());
}

// A pool heap of its own per thread, unlocked: the heap itself.
void BM_PoolHeapMixed(benchmark::State& state) {
    PoolHeap heap("bench pool", 16 * 1048576, 1024, false);
    memoryBenchMixed(state, MemoryBenchPoolHeap{&heap});
    memoryBenchSetAim(state, 1.3);
}
BENCHMARK(BM_PoolHeapMixed)->Threads(1)->Threads(4)->UseRealTime();

// A locked pool heap of its own per thread: the cost of the lock without contention.
void BM_LockedPoolHeapMixed(benchmark::State& state) {
    PoolHeap heap("bench locked pool", 1048576, 0, true);
    memoryBenchMixed(state, MemoryBenchPoolHeap{&heap});
    memoryBenchSetAim(state, 2.0);
}
BENCHMARK(BM_LockedPoolHeapMixed)->Threads(1)->Threads(4)->UseRealTime();

// The engine's path: label 0 through the manager. Thread 0 is the main thread (unlocked heap); the other
// threads share the set's locked heap.
void BM_LabeledMixed(benchmark::State& state) {
    MemoryBenchThreadScope scope;
    memoryBenchMixed(state, MemoryBenchLabeled<kMemLabelDefault>{});
}
BENCHMARK(BM_LabeledMixed)->Threads(1)->Threads(4)->UseRealTime();

// Temporary allocations through label 79 on every thread's own block.
void BM_TempScratch(benchmark::State& state) {
    MemoryBenchThreadScope scope;
    memoryBenchScratch(state, MemoryBenchLabeled<kMemLabelTemp>{});
    memoryBenchSetAim(state, 0.33);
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
    memoryBenchSetAim(state, 0.33);
}
BENCHMARK(BM_TempBlockScratch)->Threads(1)->Threads(4)->UseRealTime();

} // namespace
} // namespace vireo

namespace {

// jemalloc keeps its thread state in static TLS, which a library loaded after start-up only gets from the
// loader's reserve; the program starts itself again once with a larger reserve.
void memoryBenchReserveStaticTls(char** argv) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.rtld.optional_static_tls") != nullptr) {
        return;
    }
    std::string value = "glibc.rtld.optional_static_tls=65536";
    if (tunables != nullptr && *tunables != '\0') {
        value = std::string(tunables) + ":" + value;
    }
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not restarted: jemalloc's column stays 0.
}

} // namespace

int main(int argc, char** argv) {
    memoryBenchReserveStaticTls(argv);
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    std::thread([] {}).join();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
