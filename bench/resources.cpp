// Loading a large package of mixed objects from a file in the page cache, against read() of the same file
// into memory in the same iteration. The package (about 200 MB) holds bulk objects (one large data block
// each, as meshes and textures are), records of strings and float lists, and many small objects. One
// iteration opens the package in a fresh resource database, reads every object the way the scene loader
// does (loadPackageObjects on a reserved range, then integration: registration and wake-up), then deletes
// the objects (not timed); one untimed load runs before the timed ones. The yardstick is read() of the
// whole file, measured two ways in the same iteration: into a buffer that is reused (its pages are mapped
// already) and into freshly allocated memory (as the load's objects are). Counters: load_MBps, read_MBps and
// read_fresh_MBps, and the load's bandwidth as a fraction of each read's: vs_read and vs_read_fresh.
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/threads/ThreadId.h"
#include "resources/ResourceDatabase.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/StringTransfers.h"
#include "support/PackageWriter.h"
#include "system/FileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace vireo {
namespace {

using ResourcesBenchClock = std::chrono::steady_clock;

constexpr int32_t kResourcesBenchBulkId = 230;
constexpr int32_t kResourcesBenchRecordId = 231;
constexpr int32_t kResourcesBenchSmallId = 232;

// The package's make-up: bulk objects carry most of the bytes, records and small objects most of the count.
constexpr int kResourcesBenchBulkObjects = 500;
constexpr uint32_t kResourcesBenchBulkBytes = 256 * 1024;
constexpr int kResourcesBenchRecords = 30000;
constexpr int kResourcesBenchSmallObjects = 150000;

// One large data block (vertex data, pixels) and a few fields.
class ResourcesBenchBulk : public Object {
public:
    ResourcesBenchBulk(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), bytes(label) {}
    int32_t getClassId() const override { return kResourcesBenchBulkId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ResourcesBenchBulk, label, label, mode);
    }

    int32_t format = 0;
    int32_t width = 0;
    String name;
    DynamicArray<uint8_t> bytes;
};

template <typename Kind> void ResourcesBenchBulk::transfer(Kind& kind) {
    transferStringField(kind, name, "name");
    kind.transfer(format, "format");
    kind.transfer(width, "width");
    uint32_t count = static_cast<uint32_t>(bytes.size());
    kind.transferDataBlockSize(count, "bytes");
    if constexpr (Kind::kIsReading) {
        bytes.resizeUninitialized(count);
    }
    kind.transferDataBlockBytes(count, bytes.data());
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ResourcesBenchBulk, "ResourcesBenchBulk");

// Texts and a float list: a material or an animation clip.
class ResourcesBenchRecord : public Object {
public:
    ResourcesBenchRecord(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), values(label) {}
    int32_t getClassId() const override { return kResourcesBenchRecordId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ResourcesBenchRecord, label, label, mode);
    }

    String name;
    String path;
    int32_t flags = 0;
    DynamicArray<float> values;
    ObjectReference link;
};

template <typename Kind> void ResourcesBenchRecord::transfer(Kind& kind) {
    transferStringField(kind, name, "name");
    transferStringField(kind, path, "path");
    kind.transfer(flags, "flags");
    if constexpr (!std::is_same_v<Kind, TypeTreeBuilder> && !std::is_same_v<Kind, ConvertingReader> &&
                  !std::is_same_v<Kind, ReferenceRemapper>) {
        kind.transferArray(values, "values");
    }
    transferObjectReferenceField(kind, link, "link", "Link<Object>");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ResourcesBenchRecord, "ResourcesBenchRecord");

// A handful of numbers: a component's settings.
class ResourcesBenchSmall : public Object {
public:
    ResourcesBenchSmall(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t getClassId() const override { return kResourcesBenchSmallId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ResourcesBenchSmall, label, label, mode);
    }

    float position[3] = {};
    float rotation[4] = {};
    int32_t layer = 0;
    uint32_t mask = 0;
    ObjectReference owner;
};

template <typename Kind> void ResourcesBenchSmall::transfer(Kind& kind) {
    for (float& p : position) {
        kind.transfer(p, "p");
    }
    for (float& r : rotation) {
        kind.transfer(r, "r");
    }
    kind.transfer(layer, "layer");
    kind.transfer(mask, "mask");
    transferObjectReferenceField(kind, owner, "owner", "Link<Object>");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ResourcesBenchSmall, "ResourcesBenchSmall");

void resourcesBenchSetUpClasses() {
    createClassRegistry();
    createObjectEventCallbackPool();
    addClassRecord(kResourcesBenchBulkId, kObjectClassId, "ResourcesBenchBulk", sizeof(ResourcesBenchBulk),
                   &ResourcesBenchBulk::create, false);
    addClassRecord(kResourcesBenchRecordId, kObjectClassId, "ResourcesBenchRecord",
                   sizeof(ResourcesBenchRecord), &ResourcesBenchRecord::create, false);
    addClassRecord(kResourcesBenchSmallId, kObjectClassId, "ResourcesBenchSmall", sizeof(ResourcesBenchSmall),
                   &ResourcesBenchSmall::create, false);
    runClassRegistrationCallbacks();
}

// Writes the package once per run, interleaving the three kinds; references stay inside the package.
const std::string& resourcesBenchPackagePath() {
    static const std::string path = [] {
        char folder[] = "/tmp/vireo-resources-bench-XXXXXX";
        const char* made = mkdtemp(folder);
        std::string file = std::string(made != nullptr ? made : "/tmp") + "/mixed.pkg";
        PackageWriter writer;
        int32_t localId = 1;
        ResourcesBenchBulk bulk(kMemLabelObject, kCreateForLoad);
        bulk.bytes.resize(kResourcesBenchBulkBytes);
        for (uint32_t i = 0; i < kResourcesBenchBulkBytes; ++i) {
            bulk.bytes[i] = static_cast<uint8_t>(i * 31);
        }
        ResourcesBenchRecord record(kMemLabelObject, kCreateForLoad);
        record.path = "assets/materials/surface/standard";
        for (int i = 0; i < 480; ++i) {
            record.values.pushBack(static_cast<float>(i) * 0.5f);
        }
        ResourcesBenchSmall small(kMemLabelObject, kCreateForLoad);
        const int rounds = kResourcesBenchBulkObjects;
        for (int round = 0; round < rounds; ++round) {
            bulk.format = round;
            bulk.name = "bulk";
            writer.addLiveObject(localId++, bulk);
            for (int i = 0; i < kResourcesBenchRecords / rounds; ++i) {
                record.name = "record";
                record.flags = i;
                writer.addLiveObject(localId++, record);
            }
            for (int i = 0; i < kResourcesBenchSmallObjects / rounds; ++i) {
                small.layer = i;
                writer.addLiveObject(localId++, small);
            }
        }
        const DynamicArray<uint8_t> bytes = writer.write();
        if (!writePackageBytesToFile(bytes, file.c_str())) {
            file.clear();
        }
        return file;
    }();
    return path;
}

double resourcesBenchSeconds(ResourcesBenchClock::time_point a, ResourcesBenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// read() of the whole file into buffer.
size_t resourcesBenchReadFile(const std::string& file, uint8_t* buffer, size_t size) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return done;
}

// Into a buffer allocated beforehand.
double resourcesBenchReadSeconds(const std::string& file, std::vector<uint8_t>& buffer) {
    const auto start = ResourcesBenchClock::now();
    resourcesBenchReadFile(file, buffer.data(), buffer.size());
    benchmark::ClobberMemory();
    return resourcesBenchSeconds(start, ResourcesBenchClock::now());
}

// Into memory allocated for it (and freed after the clock stopped).
double resourcesBenchReadFreshSeconds(const std::string& file, size_t size) {
    const auto start = ResourcesBenchClock::now();
    uint8_t* fresh = static_cast<uint8_t*>(std::malloc(size));
    if (fresh == nullptr) {
        return 0;
    }
    const size_t done = resourcesBenchReadFile(file, fresh, size);
    benchmark::DoNotOptimize(fresh[done / 2]);
    const double seconds = resourcesBenchSeconds(start, ResourcesBenchClock::now());
    std::free(fresh);
    return seconds;
}

void resourcesBenchDeleteAll() {
    std::vector<Object*> live;
    {
        ObjectTableLock lock;
        for (const auto& entry : *getInstanceIdMap()) {
            if (entry.second != nullptr) {
                live.push_back(entry.second);
            }
        }
    }
    for (Object* object : live) {
        deleteObject(object);
    }
}

void BM_LoadMixedPackage(benchmark::State& state) {
    const std::string& file = resourcesBenchPackagePath();
    if (file.empty()) {
        state.SkipWithError("the package could not be written");
        return;
    }
    std::vector<uint8_t> buffer(getFileSize(file));
    resourcesBenchReadSeconds(file, buffer); // into the page cache
    const size_t expected = static_cast<size_t>(kResourcesBenchBulkObjects) +
                            static_cast<size_t>(kResourcesBenchRecords / kResourcesBenchBulkObjects) *
                                kResourcesBenchBulkObjects +
                            static_cast<size_t>(kResourcesBenchSmallObjects / kResourcesBenchBulkObjects) *
                                kResourcesBenchBulkObjects;
    // One untimed load first, as the yardstick's buffer is touched before it is timed: the heap then holds
    // the pages the objects need, as it does in a program that has loaded content before.
    {
        ResourceDatabase* database = createResourceDatabase();
        DynamicArray<int32_t> localIds;
        DynamicArray<int32_t> outIds;
        database->loadPackageObjects(file, localIds, outIds, -1, true, nullptr);
        database->integrateAllPending();
        resourcesBenchDeleteAll();
        destroyResourceDatabase();
    }
    double loadSeconds = 0;
    double readSeconds = 0;
    double freshSeconds = 0;
    for (auto _ : state) {
        ResourceDatabase* database = createResourceDatabase();
        const auto start = ResourcesBenchClock::now();
        DynamicArray<int32_t> localIds;
        DynamicArray<int32_t> outIds;
        database->loadPackageObjects(file, localIds, outIds, -1, true, nullptr);
        database->integrateAllPending();
        loadSeconds += resourcesBenchSeconds(start, ResourcesBenchClock::now());
        if (outIds.size() != expected || findObjectByInstanceId(outIds.back()) == nullptr) {
            state.SkipWithError("not every object was loaded");
            break;
        }
        state.PauseTiming();
        resourcesBenchDeleteAll();
        destroyResourceDatabase();
        state.ResumeTiming();
        readSeconds += resourcesBenchReadSeconds(file, buffer);
        freshSeconds += resourcesBenchReadFreshSeconds(file, buffer.size());
    }
    const double megabytes =
        static_cast<double>(buffer.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["load_MBps"] = megabytes / loadSeconds;
    state.counters["read_MBps"] = megabytes / readSeconds;
    state.counters["read_fresh_MBps"] = megabytes / freshSeconds;
    state.counters["vs_read"] = readSeconds / loadSeconds;
    state.counters["vs_read_fresh"] = freshSeconds / loadSeconds;
    state.counters["objects"] = static_cast<double>(expected);
    state.counters["package_MB"] = static_cast<double>(buffer.size()) / 1e6;
}
BENCHMARK(BM_LoadMixedPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    vireo::resourcesBenchSetUpClasses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The package's folder.
    const std::string& file = vireo::resourcesBenchPackagePath();
    if (!file.empty()) {
        std::remove(file.c_str());
        ::rmdir(file.substr(0, file.rfind('/')).c_str());
    }
    return 0;
}
