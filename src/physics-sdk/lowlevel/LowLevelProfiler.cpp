#include "physics-sdk/lowlevel/LowLevelProfiler.h"

#include "physics-sdk/lowlevel/LowLevelLocks.h"

#include <atomic>
#include <cstring>

namespace vireo::physicssdk {

namespace {

struct ProfilerTable {
    LowLevelMutex lock;
    const char* names[kProfilerMostNames] = {};
    std::atomic<uint32_t> nameCount{0};
    std::atomic<int32_t> open[kProfilerMostNames] = {};
    std::atomic<uint64_t> closed[kProfilerMostNames] = {};
};

ProfilerTable& profilerTable() {
    static ProfilerTable table;
    return table;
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
    if (id < kProfilerMostNames) {
        profilerTable().open[id].fetch_add(1, std::memory_order_relaxed);
    }
}

void profilerEndZone(uint16_t id) {
    if (id < kProfilerMostNames) {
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

int32_t profilerOpenZones(uint16_t id) {
    return id < kProfilerMostNames ? profilerTable().open[id].load(std::memory_order_relaxed) : 0;
}

uint64_t profilerClosedZones(uint16_t id) {
    return id < kProfilerMostNames ? profilerTable().closed[id].load(std::memory_order_relaxed) : 0;
}

} // namespace vireo::physicssdk
