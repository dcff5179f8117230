/*
 * Prepares the process for fuzzing, writes seed files when asked, and clears away the objects an
 * input left behind. Set-up creates the allocators first and then pins blocks in their heaps,
 * since pinning walks the heaps of the memory manager. Seeding goes through a FuzzSeeds that
 * counts the files written, and that count decides the exit code. Clean-up works from instance
 * ids, looking each one up just before its object is deleted.
 */
#include "FuzzSupport.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/PoolHeap.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/threads/ThreadId.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VIREO_FUZZ_HAS_LEAK_CHECKER 1
#endif
#endif

namespace vireo {

namespace {

// Block sizes that land in each pool list of a heap: below every small-block threshold, and above it.
constexpr size_t kFuzzPinnedSmallBlock = 16;
constexpr size_t kFuzzPinnedLargeBlock = 8192;
constexpr char kFuzzSeedFolderVariable[] = "VIREO_FUZZ_SEED_FOLDER";
constexpr char kFuzzShowReportsVariable[] = "VIREO_FUZZ_SHOW_REPORTS";

bool fuzzSwallowLogLine(int, const char*, va_list) {
    return false;
}

// The array and its count are shared by all calls, so each heap adds two blocks, one per size.
// With a main-thread and an other-thread heap in each allocator set that makes 2 * 2 = 4 slots a
// set, which is the array's size; once it is full, further calls pin nothing.
void fuzzPinBlocks(PoolHeap* heap) {
    if (heap == nullptr) {
        return;
    }
    // Never freed: the blocks hold their pools for the whole run (and stay reachable from here).
    static void* pinned[4 * MemoryManager::kMaxAllocatorSets];
    static size_t pinnedCount = 0;
    for (size_t size : {kFuzzPinnedSmallBlock, kFuzzPinnedLargeBlock}) {
        if (pinnedCount < sizeof(pinned) / sizeof(pinned[0])) {
            pinned[pinnedCount++] = heap->allocate(size, kDefaultMemoryAlignment);
        }
    }
}

// The message takes its reason from errno, so call this straight after the step that failed.
[[noreturn]] void fuzzSeedFailure(const char* what, const char* path) {
    std::fprintf(stderr, "fuzz seeds: cannot %s '%s': %s\n", what, path, std::strerror(errno));
    std::exit(1);
}

} // namespace

void FuzzSeeds::add(const char* name, const void* bytes, size_t size) {
    char path[4096];
    std::snprintf(path, sizeof(path), "%s/%s", m_folder, name);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        fuzzSeedFailure("create", path);
    }
    // An empty input still gets its file, and bytes may be null then because fwrite is skipped.
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    // fclose comes first in the test so that the file is closed even after a short write; buffered
    // bytes may also reach the disk only here, so its result counts as part of the write.
    if (std::fclose(file) != 0 || !written) {
        fuzzSeedFailure("write", path);
    }
    ++m_count;
}

void fuzzKeepHeapPoolsMapped() {
    MemoryManager* manager = getMemoryManager();
    for (int set = 0; set < manager->allocatorSetCount(); ++set) {
        fuzzPinBlocks(manager->mainThreadHeap(set));
        fuzzPinBlocks(manager->otherThreadHeap(set));
    }
}

void fuzzSetUpProcess() {
    setMainThreadId(currentThreadId());
    {
        // The allocators and the main thread's temporary block live for the whole run; their bookkeeping
        // sits in pool pages the leak checker does not scan, so it would call the block lost at exit.
#ifdef VIREO_FUZZ_HAS_LEAK_CHECKER
        __lsan::ScopedDisabler processLifetimeAllocations;
#endif
        initializeThreadAllocators();
    }
    const char* showReports = std::getenv(kFuzzShowReportsVariable);
    if (showReports == nullptr || showReports[0] == '\0') {
        setLogHook(fuzzSwallowLogLine);
    }
    // Has to follow initializeThreadAllocators, as it uses the manager without a null check.
    fuzzKeepHeapPoolsMapped();
}

void fuzzWriteSeedsWhenAsked(FuzzSeedWriter writeSeeds) {
    const char* folder = std::getenv(kFuzzSeedFolderVariable);
    if (folder == nullptr || folder[0] == '\0') {
        return;
    }
    // A folder that already exists is accepted, but mkdir makes only the last level, so the parent
    // must exist.
    if (::mkdir(folder, 0755) != 0 && errno != EEXIST) {
        fuzzSeedFailure("create the folder", folder);
    }
    FuzzSeeds seeds(folder);
    writeSeeds(seeds);
    std::fprintf(stderr, "fuzz seeds: %zu inputs written into '%s'\n", seeds.count(), folder);
    std::exit(seeds.count() > 0 ? 0 : 1);
}

void fuzzDestroyLiveObjects(const DynamicArray<StoredObjectEntry>& stored,
                            const DynamicArray<int32_t>& batchIds) {
    for (const StoredObjectEntry& entry : stored) {
        if (Object* object = findObjectByInstanceId(entry.instanceId)) {
            deleteObject(object);
        }
    }
    for (int32_t instanceId : batchIds) {
        // Id 0 stands for no object and is skipped.
        if (Object* object = instanceId != 0 ? findObjectByInstanceId(instanceId) : nullptr) {
            deleteObject(object);
        }
    }
    // Ids are copied out under the lock and deleted after it is released, so no deletion can
    // change the map while the loop walks it.
    std::vector<int32_t> live;
    {
        ObjectTableLock lock;
        InstanceIdMap* map = getInstanceIdMap();
        if (map == nullptr || map->empty()) {
            return;
        }
        for (const auto& entry : *map) {
            if (entry.second != nullptr) {
                live.push_back(entry.first);
            }
        }
    }
    for (int32_t instanceId : live) {
        // Null when an earlier deletion in this loop already took the object along.
        if (Object* object = findObjectByInstanceId(instanceId)) {
            deleteObject(object);
        }
    }
}

} // namespace vireo
