#pragma once
// A runtime instance: one of a fixed pool of 8 records in static storage (a handle is the record's
// address), with its callbacks, record pools, worker pool, kernel tables and the list of its packages.
// Every allocation of the runtime goes through the instance's allocate and free callbacks.

#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenRecordPool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo {

struct TexgenImage;

inline constexpr int kTexgenInstanceCount = 8;

struct TexgenInstance {
    TexgenInstance* self;
    TexgenWorkerPool workerPool;
    TexgenRecordPool jobPool;
    TexgenKernelJob* firstGroup; // the list of submitted job groups, oldest first
    TexgenKernelJob* lastGroup;
    TexgenJobBatch batch;
    uint32_t workerRotation; // where the next part's worker rotation goes on
    TexgenRecordPool imagePool;
    TexgenRecordPool smallPool;
    TexgenCallback callbacks[kTexgenCallbackCount];
    TexgenPackage* packages;
    std::atomic<int32_t> shuttingDown;
    int32_t coreCount;
    uint32_t features;
    TexgenKernelTables kernelTables;
    TexgenImage* emptyImage; // the shared stand-in for absent kernel sources
};

// The allocate and free callbacks, else the memory manager under the procedural-texture label.
void* texgenAllocate(TexgenInstance* instance, size_t size, size_t alignment);
void texgenFree(TexgenInstance* instance, void* block);

// The callback of the index, cast to its signature; null when not installed.
template <typename Signature> Signature texgenCallback(const TexgenInstance* instance, int32_t index) {
    return reinterpret_cast<Signature>(instance->callbacks[index]);
}

// True when the handle is one of the pool's records.
bool texgenIsPoolInstance(const TexgenInstance* instance);

// The processor cores the instance uses: the process's affinity mask, 3 when it cannot be read, at most
// kTexgenMaxWorkers. A positive override (tests that force core counts) takes its place until reset to 0.
int32_t texgenCountCores();
void texgenOverrideCoreCount(int32_t count);

// The processor feature word (bit 0 always, bit 1 MMX, 3 SSE, 4 SSE2, 5 SSE3, 6 SSSE3, 7 SSE4.1). A
// non-zero override stands for another processor until reset to 0.
uint32_t readProcessorFeatures();
void texgenOverrideProcessorFeatures(uint32_t features);
inline constexpr uint32_t kTexgenFeatureSse2 = 1u << 4;

} // namespace vireo
