#include "physics-sdk/lowlevel/LowLevelProfiler.h"

#include "physics-sdk/lowlevel/LowLevelLocks.h"

#include <atomic>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// One thread's zone counts. Only the thread that holds the block writes it, with a load and a store (no
// read-modify-write: zones open and close several dozen times a step); any thread reads it. A block is never
// freed: when its thread ends it is handed to the next thread that opens a zone, which goes on adding to
// the same counts, so the sums over all blocks stay right.
struct ProfilerThreadCounts {
    std::atomic<int32_t> open[kProfilerMostNames] = {};
    std::atomic<uint64_t> closed[kProfilerMostNames] = {};
    std::atomic<bool> held{false};
    ProfilerThreadCounts* next = nullptr;
};

struct ProfilerTable {
    LowLevelMutex lock;
    const char* names[kProfilerMostNames] = {};
    std::atomic<uint32_t> nameCount{0};
    // The counts of zones opened or closed on a thread without a block (its block could not be had, or the
    // thread is ending).
    std::atomic<int32_t> open[kProfilerMostNames] = {};
    std::atomic<uint64_t> closed[kProfilerMostNames] = {};
    // Every block made, newest first; blocks are only ever added.
    std::atomic<ProfilerThreadCounts*> blocks{nullptr};
};

ProfilerTable& profilerTable() {
    static ProfilerTable table;
    return table;
}

// The calling thread's block; null before its first zone and once the thread's block was handed back.
thread_local ProfilerThreadCounts* t_profilerCounts = nullptr;
thread_local bool t_profilerThreadEnded = false;

// Hands the thread's block back when the thread ends.
struct ProfilerBlockRelease {
    ~ProfilerBlockRelease() {
        if (t_profilerCounts != nullptr) {
            t_profilerCounts->held.store(false, std::memory_order_release);
            t_profilerCounts = nullptr;
        }
        t_profilerThreadEnded = true;
    }
};

// A block no thread holds, or a new one; null when none can be had.
ProfilerThreadCounts* takeProfilerBlock() {
    ProfilerTable& table = profilerTable();
    for (ProfilerThreadCounts* block = table.blocks.load(std::memory_order_acquire); block != nullptr;
         block = block->next) {
        bool held = false;
        if (!block->held.load(std::memory_order_relaxed) &&
            block->held.compare_exchange_strong(held, true, std::memory_order_acquire)) {
            return block;
        }
    }
    auto* block = new (std::nothrow) ProfilerThreadCounts();
    if (block == nullptr) {
        return nullptr;
    }
    block->held.store(true, std::memory_order_relaxed);
    block->next = table.blocks.load(std::memory_order_relaxed);
    while (!table.blocks.compare_exchange_weak(block->next, block, std::memory_order_release,
                                               std::memory_order_relaxed)) {
    }
    return block;
}

ProfilerThreadCounts* profilerThreadCounts() {
    if (t_profilerCounts != nullptr || t_profilerThreadEnded) {
        return t_profilerCounts;
    }
    static thread_local ProfilerBlockRelease release;
    (void)release;
    t_profilerCounts = takeProfilerBlock();
    return t_profilerCounts;
}

template <typename T> void addToOwnCount(std::atomic<T>& count, T amount) {
    count.store(static_cast<T>(count.load(std::memory_order_relaxed) + amount), std::memory_order_relaxed);
}

} // namespace

uint16_t profilerRegisterName(const char* name) {
    ProfilerTable& table = profilerTable();
    LowLevelMutexLock hold(table.lock);
    const uint32_t count = table.nameCount.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) {
        if (std::strcmp(table.names[i], name) == 0) {
            return static_cast<uint16_t>(i);
        }
    }
    if (count == kProfilerMostNames) {
        return static_cast<uint16_t>(kProfilerMostNames - 1);
    }
    table.names[count] = name;
    table.nameCount.store(count + 1, std::memory_order_release);
    return static_cast<uint16_t>(count);
}

void profilerBeginZone(uint16_t id) {
    if (id >= kProfilerMostNames) {
        return;
    }
    if (ProfilerThreadCounts* own = profilerThreadCounts()) {
        addToOwnCount<int32_t>(own->open[id], 1);
    } else {
        profilerTable().open[id].fetch_add(1, std::memory_order_relaxed);
    }
}

void profilerEndZone(uint16_t id) {
    if (id >= kProfilerMostNames) {
        return;
    }
    if (ProfilerThreadCounts* own = profilerThreadCounts()) {
        addToOwnCount<int32_t>(own->open[id], -1);
        addToOwnCount<uint64_t>(own->closed[id], 1);
    } else {
        profilerTable().open[id].fetch_sub(1, std::memory_order_relaxed);
        profilerTable().closed[id].fetch_add(1, std::memory_order_relaxed);
    }
}

const char* profilerNameOf(uint16_t id) {
    ProfilerTable& table = profilerTable();
    if (id >= table.nameCount.load(std::memory_order_acquire)) {
        return nullptr;
    }
    return table.names[id];
}

namespace {

// A zone's count: the threads' blocks' counts added to the table's own (the counts of threads without a
// block); counts picks the array, open or closed, of the table and of each block.
template <typename T, typename Counts> T profilerSumOfCounts(uint16_t id, Counts counts) {
    if (id >= kProfilerMostNames) {
        return 0;
    }
    ProfilerTable& table = profilerTable();
    T sum = counts(table)[id].load(std::memory_order_relaxed);
    for (ProfilerThreadCounts* block = table.blocks.load(std::memory_order_acquire); block != nullptr;
         block = block->next) {
        sum += counts(*block)[id].load(std::memory_order_relaxed);
    }
    return sum;
}

} // namespace

int32_t profilerOpenZones(uint16_t id) {
    return profilerSumOfCounts<int32_t>(
        id, [](auto& holder) -> auto& { return holder.open; });
}

uint64_t profilerClosedZones(uint16_t id) {
    return profilerSumOfCounts<uint64_t>(
        id, [](auto& holder) -> auto& { return holder.closed; });
}

} // namespace vireo::physicssdk
