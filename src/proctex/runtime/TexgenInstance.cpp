/*
 * Manages the fixed pool of runtime instances and the services they share. Creation claims a free
 * slot through its atomic busy flag, resets the slot, sets up its record pools, starts the workers
 * and fills the kernel tables; destruction undoes this and clears the flag last. Runtime memory
 * goes through the instance's callbacks when set, else through the engine's allocator. Core count
 * and processor features are read once per creation, and either can be overridden beforehand.
 */
#include "proctex/runtime/TexgenInstance.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/startup/CpuFeatures.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenImage.h"

#include <sched.h>

#include <atomic>
#include <cstring>
#include <new>

namespace vireo {

TexgenEvalHooks g_texgenEvalHooks = {};

namespace {

TexgenInstance g_texgenInstances[kTexgenInstanceCount];
// Nonzero while a slot is claimed. The release store that clears it pairs with the exchange in
// texgenCreateInstance, so a new owner sees the previous teardown completed.
std::atomic<uint32_t> g_texgenInstanceBusy[kTexgenInstanceCount];
// Zero or a negative value means no override; the feature override below likewise treats 0 as
// unset.
std::atomic<int32_t> g_texgenCoreOverride{0};
std::atomic<uint32_t> g_texgenFeatureOverride{0};

constexpr uint32_t kTexgenImagePoolChunk = 128;
constexpr uint32_t kTexgenSmallPoolChunk = 32;
constexpr uint32_t kTexgenSmallRecordBytes = 64;
constexpr uint32_t kTexgenJobPoolChunk = 16;

// Workers stop before the pools are destroyed, so none is left running on records from them. This
// also serves an instance whose worker start failed.
void instanceTearDown(TexgenInstance* instance) {
    instance->workerPool.stop(instance);
    instance->imagePool.destroy();
    instance->jobPool.destroy();
    instance->smallPool.destroy();
}

// Slots are reused, so state left by an earlier instance has to be reset here. The pools are ready
// before the workers start. When the start fails, the kernel tables stay unfilled and the caller
// tears the instance down.
bool instanceInitialise(TexgenInstance* instance) {
    instance->self = instance;
    instance->shuttingDown.store(0);
    instance->packages = nullptr;
    for (TexgenCallback& callback : instance->callbacks) {
        callback = nullptr;
    }
    instance->coreCount = texgenCountCores();
    instance->firstGroup = nullptr;
    instance->lastGroup = nullptr;
    instance->batch = {};
    instance->emptyImage = texgenSharedEmptyImage();
    instance->imagePool.init(instance, sizeof(TexgenImage), kTexgenImagePoolChunk);
    instance->smallPool.init(instance, kTexgenSmallRecordBytes, kTexgenSmallPoolChunk);
    instance->jobPool.init(instance, sizeof(TexgenKernelJob), kTexgenJobPoolChunk);
    instance->features = readProcessorFeatures();
    if (!instance->workerPool.start(instance, instance->coreCount)) {
        return false;
    }
    // Creation requires SSE2, so the tables always get the processor's kernels.
    texgenFillKernelTables(instance->kernelTables, instance->features | kTexgenFeatureSse2);
    return true;
}

} // namespace

// A host callback receives the alignment as given; the engine's allocator gets at least 16. A null
// instance goes to the engine's allocator.
void* texgenAllocate(TexgenInstance* instance, size_t size, size_t alignment) {
    if (instance != nullptr && instance->callbacks[kTexgenCallbackAllocate] != nullptr) {
        return texgenCallback<TexgenAllocateCallback>(instance, kTexgenCallbackAllocate)(size, alignment);
    }
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void texgenFree(TexgenInstance* instance, void* block) {
    if (block == nullptr) {
        return;
    }
    // The callback is looked up at the time of the free, not of the allocation. The allocate and
    // free callbacks must therefore be set as a pair, before any block that will pass through them
    // is taken.
    if (instance != nullptr && instance->callbacks[kTexgenCallbackFree] != nullptr) {
        texgenCallback<TexgenFreeCallback>(instance, kTexgenCallbackFree)(block);
        return;
    }
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

// Compares addresses and never reads through the pointer, so a foreign pointer can be tested too.
// The handle of a destroyed instance fails until its slot is claimed again.
bool texgenIsPoolInstance(const TexgenInstance* instance) {
    for (int i = 0; i < kTexgenInstanceCount; ++i) {
        if (instance == &g_texgenInstances[i]) {
            return g_texgenInstanceBusy[i].load(std::memory_order_acquire) != 0;
        }
    }
    return false;
}

int32_t texgenCountCores() {
    const int32_t forced = g_texgenCoreOverride.load(std::memory_order_relaxed);
    if (forced > 0) {
        return forced < kTexgenMaxWorkers ? forced : kTexgenMaxWorkers;
    }
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // Used when the affinity mask cannot be read. Otherwise the count covers the processors this
    // thread may run on, not all in the machine: 4 allowed gives 4, 64 gives 32.
    int32_t count = 3;
    if (::sched_getaffinity(0, sizeof(mask), &mask) == 0 && CPU_COUNT(&mask) > 0) {
        count = CPU_COUNT(&mask);
    }
    return count < kTexgenMaxWorkers ? count : kTexgenMaxWorkers;
}

void texgenOverrideCoreCount(int32_t count) {
    g_texgenCoreOverride.store(count, std::memory_order_relaxed);
}

uint32_t readProcessorFeatures() {
    const uint32_t forced = g_texgenFeatureOverride.load(std::memory_order_relaxed);
    if (forced != 0) {
        return forced;
    }
    if (g_cpuFeatures.initialized == 0) {
        detectCpuFeatures();
    }
    const uint32_t edx = g_cpuFeatures.leaf1Edx;
    // Bit 0 is always set, so a detected word is never 0. A processor with MMX, SSE and SSE2 but
    // nothing later gives 1 + 2 + 8 + 16 = 0x1B; adding SSE3, SSSE3 and SSE4.1 gives 0xFB.
    uint32_t word = 1;
    word |= (edx >> 23 & 1) << 1; // MMX
    word |= (edx >> 25 & 1) << 3; // SSE
    word |= (edx >> 26 & 1) << 4; // SSE2
    word |= static_cast<uint32_t>(g_cpuFeatures.hasSse3 != 0) << 5;
    word |= static_cast<uint32_t>(g_cpuFeatures.hasSsse3 != 0) << 6;
    word |= static_cast<uint32_t>(g_cpuFeatures.hasSse41 != 0) << 7;
    return word;
}

// Replaces the whole word and affects instances created afterwards, since each keeps its own copy.
// A word without the SSE2 bit makes creation fail.
void texgenOverrideProcessorFeatures(uint32_t features) {
    g_texgenFeatureOverride.store(features, std::memory_order_relaxed);
}

int32_t texgenCreateInstance(TexgenInstance** out, void* user, uint32_t version, int32_t flags) {
    static_cast<void>(user);
    if (out == nullptr) {
        return kTexgenInvalidArgument;
    }
    // The major version is in the high 16 bits: 0x10003 and 0x1FFFF pass, 0x20000 does not.
    if (version >> 16 != 1) {
        return kTexgenUnsupportedVersion;
    }
    if (flags != 0 && flags != -1) {
        return kTexgenUnsupportedFlags;
    }
    int slot = -1;
    for (int i = 0; i < kTexgenInstanceCount; ++i) {
        // Testing and claiming are one atomic step, so two threads cannot get the same slot.
        // Writing 1 to a slot already in use changes nothing.
        if (g_texgenInstanceBusy[i].exchange(1, std::memory_order_acq_rel) == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        return kTexgenNoFreeInstance;
    }
    TexgenInstance* instance = &g_texgenInstances[slot];
    const bool started = instanceInitialise(instance);
    // The features are known only after initialisation, so a missing SSE2 shares the cleanup of a
    // failed start. The slot is freed last, and the caller's handle is written on success alone.
    if (!started || (instance->features & kTexgenFeatureSse2) == 0) {
        instance->shuttingDown.store(1);
        instanceTearDown(instance);
        g_texgenInstanceBusy[slot].store(0, std::memory_order_release);
        return kTexgenInitialisationFailed;
    }
    *out = instance;
    return kTexgenSuccess;
}

int32_t texgenDestroyInstance(TexgenInstance* instance) {
    for (int i = 0; i < kTexgenInstanceCount; ++i) {
        if (instance == &g_texgenInstances[i] &&
            g_texgenInstanceBusy[i].load(std::memory_order_acquire) != 0) {
            // Packages should be released first: leftovers are reported, but the teardown still
            // goes ahead.
            if (instance->packages != nullptr) {
                VIREO_REPORT_ERROR("A texture runtime instance is destroyed while it still has packages");
            }
            instanceTearDown(instance);
            g_texgenInstanceBusy[i].store(0, std::memory_order_release);
            return kTexgenSuccess;
        }
    }
    return kTexgenInvalidInstance;
}

int32_t texgenSetCallback(TexgenInstance* instance, int32_t index, TexgenCallback callback) {
    if (instance == nullptr) {
        return kTexgenInvalidInstance;
    }
    if (index < 0 || index >= kTexgenCallbackCount) {
        return kTexgenInvalidArgument;
    }
    // Null removes a callback; for allocate and free that brings back the engine's allocator.
    instance->callbacks[index] = callback;
    return kTexgenSuccess;
}

} // namespace vireo
