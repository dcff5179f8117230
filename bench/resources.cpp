// Loading a package of mixed objects from a file in the page cache, against read() of the same file into
// memory in the same run, at two sizes (about 20 MB and 200 MB). The package holds bulk objects (one large
// data block each, as meshes and textures are), records of strings and float lists, and many small objects.
// A load opens the package in a fresh resource database and reads every object the way the scene loader
// does (loadPackageObjects on a reserved range, then integration: registration and wake-up); the objects are
// deleted afterwards (not timed).
//
// Warm loads: one untimed load first, so that the heap holds the pages the objects need, as it does in a
// program that has loaded content before; then each iteration times a load and read() of the whole file,
// into a buffer that is reused (its pages are mapped already) and into freshly allocated memory (as a first
// load's objects are). First loads: the benchmark starts itself again, three times, as a fresh process that
// times its first load of the same file (still in the page cache) and nothing else, and as often as a
// fresh process that times its first read() of the file into fresh memory; the medians count. Each child
// starts a few seconds after the previous one ended, so that both meet memory in the same state. Fresh memory
// on the reading side is taken as the engine's heap takes it (large pages asked for), so that both sides
// pay the host the same for fresh pages.
// Counters (each side its median iteration): load_MBps, read_MBps, read_fresh_MBps; vs_read and
// vs_read_fresh, the load's bandwidth as a fraction of each read's (the goal is at least 0.6 of read());
// load_cpu_ms and vs_read_cpu, the same for the loading thread's processor time (steadier than the
// wall-clock on a shared machine);
// first_load_ms and first_vs_warm, the first load's time over the median warm load's (the goal is at
// most 1.5); first_read_ms, first_read_vs_warm_read (the first read's time over the warm read's: what the
// host charges any program for a first pass over fresh memory) and first_vs_first_read; first_vs_warm_cpu,
// the same ratio of the loading thread's processor time (which counts the kernel's zeroing of fresh pages but
// not the time other programs of a shared machine take); first_fresh_MB, the anonymous memory the first load
// adds, all of it zeroed by the kernel, and warm_fresh_MB, what a warm load adds (the pages the heap gave
// back when the previous load's objects were deleted).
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vireo {
namespace {

using ResourcesBenchClock = std::chrono::steady_clock;

constexpr int32_t kResourcesBenchBulkId = 230;
constexpr int32_t kResourcesBenchRecordId = 231;
constexpr int32_t kResourcesBenchSmallId = 232;

// The package's make-up: bulk objects carry most of the bytes, records and small objects most of the count.
// One round (a bulk object, 60 records, 300 small objects) is about 400 KB: 50 rounds make about 20 MB and
// 500 rounds about 200 MB.
constexpr uint32_t kResourcesBenchBulkBytes = 256 * 1024;
constexpr int kResourcesBenchRecordsPerRound = 60;
constexpr int kResourcesBenchSmallPerRound = 300;
constexpr int kResourcesBenchRoundsSmall = 50;
constexpr int kResourcesBenchRoundsLarge = 500;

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

// The package of rounds rounds (a bulk object, then records and small objects in the make-up's proportion),
// written once per size and run; references stay inside the package.
std::string resourcesBenchWritePackage(int rounds) {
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
    for (int round = 0; round < rounds; ++round) {
        bulk.format = round;
        bulk.name = "bulk";
        writer.addLiveObject(localId++, bulk);
        for (int i = 0; i < kResourcesBenchRecordsPerRound; ++i) {
            record.name = "record";
            record.flags = i;
            writer.addLiveObject(localId++, record);
        }
        for (int i = 0; i < kResourcesBenchSmallPerRound; ++i) {
            small.layer = i;
            writer.addLiveObject(localId++, small);
        }
    }
    const DynamicArray<uint8_t> bytes = writer.write();
    if (!writePackageBytesToFile(bytes, file.c_str())) {
        file.clear();
    }
    return file;
}

size_t resourcesBenchObjectCount(int rounds) {
    return static_cast<size_t>(rounds) * (1 + kResourcesBenchRecordsPerRound + kResourcesBenchSmallPerRound);
}

// The packages written so far, by rounds; removed at exit.
std::vector<std::pair<int, std::string>>& resourcesBenchPackages() {
    static std::vector<std::pair<int, std::string>> packages;
    return packages;
}

const std::string& resourcesBenchPackagePath(int rounds) {
    for (const auto& [written, file] : resourcesBenchPackages()) {
        if (written == rounds) {
            return file;
        }
    }
    resourcesBenchPackages().emplace_back(rounds, resourcesBenchWritePackage(rounds));
    return resourcesBenchPackages().back().second;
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

// Fresh memory of size bytes as the engine's heap takes it from the kernel: a mapping on a large-page
// boundary with large pages asked for, so that both sides pay one fault per large page. (Through malloc
// the reference would fault every small page, which on some hosts costs many times the copy.) Null
// without memory; resourcesBenchUnmapFresh gives it back.
constexpr size_t kResourcesBenchLargePage = 2 * 1024 * 1024;

uint8_t* resourcesBenchMapFresh(size_t size) {
    const size_t padded = size + kResourcesBenchLargePage;
    void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kResourcesBenchLargePage - 1) & ~(kResourcesBenchLargePage - 1);
    if (aligned > start) {
        ::munmap(raw, aligned - start);
    }
    const uintptr_t tail = start + padded - (aligned + size);
    if (tail > 0) {
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    }
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(aligned);
}

void resourcesBenchUnmapFresh(uint8_t* fresh, size_t size) {
    if (fresh != nullptr) {
        ::munmap(fresh, size);
    }
}

// Into fresh memory taken for it (and given back after the clock stopped).
double resourcesBenchReadFreshSeconds(const std::string& file, size_t size) {
    const auto start = ResourcesBenchClock::now();
    uint8_t* fresh = resourcesBenchMapFresh(size);
    if (fresh == nullptr) {
        return 0;
    }
    const size_t done = resourcesBenchReadFile(file, fresh, size);
    benchmark::DoNotOptimize(fresh[done / 2]);
    const double seconds = resourcesBenchSeconds(start, ResourcesBenchClock::now());
    resourcesBenchUnmapFresh(fresh, size);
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

// The calling thread's processor time, in seconds: the kernel's time for the pages it faults (zeroing
// fresh memory) is charged to it, the time other programs of a shared machine take from it is not.
double resourcesBenchThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The process's anonymous memory in bytes (what the kernel has zeroed for it so far), or 0 when unknown.
double resourcesBenchAnonymousBytes() {
    FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r");
    char line[256];
    double bytes = 0;
    while (rollup != nullptr && std::fgets(line, sizeof(line), rollup) != nullptr) {
        if (std::strncmp(line, "Anonymous:", 10) == 0) {
            bytes = std::strtod(line + 10, nullptr) * 1024;
        }
    }
    if (rollup != nullptr) {
        std::fclose(rollup);
    }
    return bytes;
}

// One timed load: wall-clock and processor seconds, and the anonymous memory it added.
struct ResourcesBenchLoadTime {
    double seconds = -1;
    double cpuSeconds = -1;
    double freshBytes = 0;
};

// One load of the whole package in a fresh database; negative times when not every object was loaded.
// The objects stay until resourcesBenchUnload.
ResourcesBenchLoadTime resourcesBenchLoad(const std::string& file, size_t expected) {
    ResourceDatabase* database = createResourceDatabase();
    const double anonymousBefore = resourcesBenchAnonymousBytes();
    const double cpuStart = resourcesBenchThreadCpuSeconds();
    const auto start = ResourcesBenchClock::now();
    DynamicArray<int32_t> localIds;
    DynamicArray<int32_t> outIds;
    database->loadPackageObjects(file, localIds, outIds, -1, true, nullptr);
    database->integrateAllPending();
    ResourcesBenchLoadTime time;
    time.seconds = resourcesBenchSeconds(start, ResourcesBenchClock::now());
    time.cpuSeconds = resourcesBenchThreadCpuSeconds() - cpuStart;
    time.freshBytes = resourcesBenchAnonymousBytes() - anonymousBefore;
    if (outIds.size() != expected || findObjectByInstanceId(outIds.back()) == nullptr) {
        time.seconds = -1;
        time.cpuSeconds = -1;
    }
    return time;
}

void resourcesBenchUnload() {
    resourcesBenchDeleteAll();
    destroyResourceDatabase();
}

// One read() of the whole file into fresh memory, measured as a load is; the memory is given back.
ResourcesBenchLoadTime resourcesBenchTimedFreshRead(const std::string& file, size_t size) {
    const double anonymousBefore = resourcesBenchAnonymousBytes();
    const double cpuStart = resourcesBenchThreadCpuSeconds();
    const auto start = ResourcesBenchClock::now();
    uint8_t* fresh = resourcesBenchMapFresh(size);
    const size_t done = fresh != nullptr ? resourcesBenchReadFile(file, fresh, size) : 0;
    if (fresh != nullptr) {
        benchmark::DoNotOptimize(fresh[done / 2]);
    }
    ResourcesBenchLoadTime time;
    time.seconds = resourcesBenchSeconds(start, ResourcesBenchClock::now());
    time.cpuSeconds = resourcesBenchThreadCpuSeconds() - cpuStart;
    time.freshBytes = resourcesBenchAnonymousBytes() - anonymousBefore;
    resourcesBenchUnmapFresh(fresh, size);
    if (done != size) {
        time.seconds = -1;
        time.cpuSeconds = -1;
    }
    return time;
}

// The child's options: the first load of the package (the file and its object count follow) and, as its
// reference, the first read() of the file into fresh memory (the file and its size follow).
constexpr const char* kResourcesBenchFirstLoadOption = "--resources-bench-first-load";
constexpr const char* kResourcesBenchFirstReadOption = "--resources-bench-first-read";

// How long a child waits, after the previous one ended, before it starts. A virtual machine may hand the
// memory a process frees back to its host a moment later (free page reporting), and the next first touch
// of it is then charged the host's price. A child started at once would instead be given the memory the
// previous child just freed: each side's first pass would then cost what the other side happened to leave,
// and the side that needs more memory than the other freed would pay for the difference alone. After the
// wait both start from the same state, whatever the host does.
constexpr std::chrono::seconds kResourcesBenchChildSettle{3};

// The first load or read of a fresh process: this program started again with option, the file and the
// number prints the times it measured. Negative times when the child could not run, load or read.
ResourcesBenchLoadTime resourcesBenchFirstRun(const char* option, const std::string& file, size_t number) {
    ResourcesBenchLoadTime failed;
    std::this_thread::sleep_for(kResourcesBenchChildSettle);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return failed;
    }
    const std::string count = std::to_string(number);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        const char* arguments[] = {"bench_resources", option, file.c_str(), count.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string answer;
    char chunk[128];
    ssize_t n = 0;
    while (child > 0 && (n = ::read(pipeEnds[0], chunk, sizeof(chunk))) > 0) {
        answer.append(chunk, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return failed;
    }
    ResourcesBenchLoadTime time;
    char* next = nullptr;
    time.seconds = std::strtod(answer.c_str(), &next);
    time.cpuSeconds = std::strtod(next, &next);
    time.freshBytes = std::strtod(next, nullptr);
    return time;
}

double resourcesBenchMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_LoadMixedPackage(benchmark::State& state) {
    const int rounds = static_cast<int>(state.range(0));
    const std::string& file = resourcesBenchPackagePath(rounds);
    if (file.empty()) {
        state.SkipWithError("the package could not be written");
        return;
    }
    const size_t expected = resourcesBenchObjectCount(rounds);
    std::vector<uint8_t> buffer(getFileSize(file));
    resourcesBenchReadSeconds(file, buffer); // into the page cache
    std::vector<double> firstLoads;
    std::vector<double> firstCpu;
    std::vector<double> firstFresh;
    std::vector<double> firstReads;
    for (int i = 0; i < 3; ++i) {
        const ResourcesBenchLoadTime first =
            resourcesBenchFirstRun(kResourcesBenchFirstLoadOption, file, expected);
        firstLoads.push_back(first.seconds);
        firstCpu.push_back(first.cpuSeconds);
        firstFresh.push_back(first.freshBytes);
        firstReads.push_back(
            resourcesBenchFirstRun(kResourcesBenchFirstReadOption, file, buffer.size()).seconds);
    }
    const double firstSeconds = resourcesBenchMedian(firstLoads);
    const double firstReadSeconds = resourcesBenchMedian(firstReads);
    if (firstSeconds <= 0 || resourcesBenchMedian(firstCpu) <= 0 || firstReadSeconds <= 0) {
        state.SkipWithError("the first load or read in a fresh process failed");
        return;
    }
    const bool warmedUp = resourcesBenchLoad(file, expected).seconds >= 0;
    resourcesBenchUnload();
    if (!warmedUp) {
        state.SkipWithError("not every object was loaded");
        return;
    }
    // Each side's time is its median iteration: on a shared machine an iteration that lost its core for a
    // while would otherwise weigh on one side only.
    std::vector<double> loads;
    std::vector<double> loadsCpu;
    std::vector<double> loadsFresh;
    std::vector<double> reads;
    std::vector<double> readsCpu;
    std::vector<double> freshReads;
    for (auto _ : state) {
        const ResourcesBenchLoadTime load = resourcesBenchLoad(file, expected);
        const double seconds = load.seconds;
        state.PauseTiming();
        resourcesBenchUnload();
        state.ResumeTiming();
        if (seconds < 0) {
            state.SkipWithError("not every object was loaded");
            break;
        }
        loads.push_back(seconds);
        loadsCpu.push_back(load.cpuSeconds);
        loadsFresh.push_back(load.freshBytes);
        const double readCpuStart = resourcesBenchThreadCpuSeconds();
        reads.push_back(resourcesBenchReadSeconds(file, buffer));
        readsCpu.push_back(resourcesBenchThreadCpuSeconds() - readCpuStart);
        freshReads.push_back(resourcesBenchReadFreshSeconds(file, buffer.size()));
    }
    const double loadSeconds = resourcesBenchMedian(loads);
    const double readSeconds = resourcesBenchMedian(reads);
    const double freshSeconds = resourcesBenchMedian(freshReads);
    const double megabytes = static_cast<double>(buffer.size()) / 1e6;
    state.counters["load_MBps"] = megabytes / loadSeconds;
    state.counters["read_MBps"] = megabytes / readSeconds;
    state.counters["read_fresh_MBps"] = megabytes / freshSeconds;
    state.counters["vs_read"] = readSeconds / loadSeconds;
    state.counters["vs_read_aim_at_least"] = 0.6;
    state.counters["vs_read_fresh"] = freshSeconds / loadSeconds;
    state.counters["load_cpu_ms"] = resourcesBenchMedian(loadsCpu) * 1e3;
    state.counters["vs_read_cpu"] = resourcesBenchMedian(readsCpu) / resourcesBenchMedian(loadsCpu);
    state.counters["first_load_ms"] = firstSeconds * 1e3;
    state.counters["first_vs_warm"] = firstSeconds / loadSeconds;
    state.counters["first_read_ms"] = firstReadSeconds * 1e3;
    state.counters["first_read_vs_warm_read"] = firstReadSeconds / readSeconds;
    state.counters["first_vs_first_read"] = firstSeconds / firstReadSeconds;
    state.counters["first_vs_first_read_aim_at_most"] = 1.5;
    state.counters["first_vs_warm_cpu"] = resourcesBenchMedian(firstCpu) / resourcesBenchMedian(loadsCpu);
    state.counters["first_fresh_MB"] = resourcesBenchMedian(firstFresh) / 1e6;
    state.counters["warm_fresh_MB"] = resourcesBenchMedian(loadsFresh) / 1e6;
    state.counters["objects"] = static_cast<double>(expected);
    state.counters["package_MB"] = static_cast<double>(buffer.size()) / 1e6;
}
BENCHMARK(BM_LoadMixedPackage)
    ->Arg(kResourcesBenchRoundsSmall)
    ->Arg(kResourcesBenchRoundsLarge)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// The child side of resourcesBenchFirstRun: a fresh process's first load or read, its wall-clock and
// processor seconds and the fresh bytes on stdout.
int resourcesBenchRunFirst(const char* option, const char* file, const char* count) {
    const size_t number = std::strtoull(count, nullptr, 10);
    const ResourcesBenchLoadTime time = std::strcmp(option, kResourcesBenchFirstReadOption) == 0
                                            ? resourcesBenchTimedFreshRead(file, number)
                                            : resourcesBenchLoad(file, number);
    if (time.seconds < 0) {
        return 1;
    }
    std::printf("%.9f %.9f %.0f\n", time.seconds, time.cpuSeconds, time.freshBytes);
    return 0;
}

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    vireo::resourcesBenchSetUpClasses();
    if (argc == 4 && (std::strcmp(argv[1], vireo::kResourcesBenchFirstLoadOption) == 0 ||
                      std::strcmp(argv[1], vireo::kResourcesBenchFirstReadOption) == 0)) {
        return vireo::resourcesBenchRunFirst(argv[1], argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The packages' folders.
    for (const auto& [rounds, file] : vireo::resourcesBenchPackages()) {
        if (!file.empty()) {
            std::remove(file.c_str());
            ::rmdir(file.substr(0, file.rfind('/')).c_str());
        }
    }
    return 0;
}
