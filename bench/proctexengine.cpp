// Procedural materials' outputs loaded from the disk cache onto the null device: 16 materials of 4
// outputs each (256 x 256 RGBA with every mip level, about 350 KB a file), through the materials' cache
// load and the textures' uploads, against a plain loop that reads the same files (open, read the 16-byte
// header, read the data into a block from the same allocator, the runtime's, which keeps freed large
// blocks for reuse) and hands the same pixels to the same device upload. Both
// sides read warm files from the same scratch folder; the cache's bookkeeping (descriptions, room) is a
// small in-memory model that both sides would share. Each iteration times both; the counter ratio is the
// engine's median time over the plain loop's.
//
// 64 procedural materials of one linked package, each with 4 outputs (256 x 256 RGBA uniform colours with
// every level, readable, so that each rebuild generates all four), rebuilt and generated through the
// procedural texture service's worker and uploaded by its updates, with job budgets 1 and 4, against a
// plain loop on the calling thread that drives the same runtime package for the same outputs (queue the
// four, run, fetch each, upload it and keep its readable copy, free it).

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "proctex/engine/OutputDiskCache.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "proctex/engine/ProceduralTextureServiceRuntime.h"
#include "proctex/runtime/TexgenApi.h"
#include "support/EntityTestWorld.h"
#include "support/ProctexTestPackages.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

namespace {

// The content hash of material m starts with the byte m * 16, so 16 is the most that stays
// distinct: a material 16 would give 256, which wraps to 0 and repeats the hash of material 0.
constexpr int32_t kCacheBenchMaterials = 16;
constexpr int32_t kCacheBenchOutputs = 4;
// At 4 bytes a pixel the nine levels from 256 down to 1 hold 87,381 pixels, or 349,524 bytes. The
// 64 files together are about 22.4 MB an iteration.
constexpr int32_t kCacheBenchSide = 256;

// State shared by the cache callbacks, the setup and both timed sides. descriptions is keyed by
// the full entry path; files is flat, in the order of materials and then of each material's
// outputTextures, so output 3 of material 2 is files[2 * 4 + 3] = files[11].
struct CacheBenchWorld {
    std::string root;
    std::map<std::string, std::vector<std::string>> descriptions;
    std::vector<ProceduralMaterial*> materials;
    std::vector<std::string> files;
};

// The callbacks take no context argument, so they reach the world through this pointer. It must be
// set before any of them runs.
CacheBenchWorld* g_cacheBench = nullptr;

String cacheBenchEntryPath(std::string_view name, bool create) {
    const std::string path = g_cacheBench->root + "/" + std::string(name);
    // The result of mkdir is ignored, so asking again for a folder that already exists does no
    // harm. A lookup without create leaves the disk untouched.
    if (create) {
        ::mkdir(path.c_str(), 0755);
    }
    return String(path.c_str());
}

// Answers from the map by the path that cacheBenchEntryPath() returned. An unknown entry gives
// false and leaves time and names as they were; a known one appends its names without clearing the
// vector first.
bool cacheBenchRead(std::string_view entryPath, int64_t* time, StringVector* names) {
    const auto found = g_cacheBench->descriptions.find(std::string(entryPath));
    if (found == g_cacheBench->descriptions.end()) {
        return false;
    }
    *time = 0;
    for (const std::string& name : found->second) {
        names->pushBack(String(name.c_str()));
    }
    return true;
}

bool cacheBenchWrite(std::string_view entryPath, const StringVector& names, int64_t) {
    // operator[] makes the entry on the first write and finds it on later ones. The clear that
    // follows makes a second write replace the list instead of adding to it.
    std::vector<std::string>& list = g_cacheBench->descriptions[std::string(entryPath)];
    list.clear();
    for (const String& name : names) {
        list.emplace_back(name.c_str());
    }
    return true;
}

// Reports room for any size and evicts nothing, so the entries written during setup are still
// there for each timed load.
bool cacheBenchMakeRoom(uint32_t) {
    return true;
}

void cacheBenchTouch(std::string_view, int64_t) {}

// A constant clock: with the touch above doing nothing and reads reporting time 0, no entry ages
// during the run.
int64_t cacheBenchNow() {
    return 1;
}

double cacheBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The materials with their outputs generated once and stored in the scratch cache.
CacheBenchWorld& cacheBenchWorld() {
    // The lambda makes the folder once, on the first call. mkdtemp writes the final name into the
    // array it is given, so pattern has to be a writable array and not a pointer to a literal;
    // root copies the name before the array goes out of scope.
    static CacheBenchWorld world = [] {
        CacheBenchWorld made;
        char pattern[] = "/tmp/vireo-bench-cache-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (folder == nullptr) {
            std::abort();
        }
        made.root = folder;
        return made;
    }();
    // A filled materials list marks the setup as done, so later calls return the same world with
    // its files already on disk.
    if (!world.materials.empty()) {
        return world;
    }
    // Comes before the exit handler and the callbacks are registered, since both read the pointer.
    g_cacheBench = &world;
    // The scratch folder goes at exit.
    std::atexit([] {
        const std::string remove = "rm -rf '" + g_cacheBench->root + "'";
        if (std::system(remove.c_str()) != 0) {
            std::fprintf(stderr, "could not remove %s\n", g_cacheBench->root.c_str());
        }
    });
    ProceduralDiskCacheAccess access;
    access.entryPath = cacheBenchEntryPath;
    access.readDescription = cacheBenchRead;
    access.writeDescription = cacheBenchWrite;
    access.makeRoom = cacheBenchMakeRoom;
    access.touchEntry = cacheBenchTouch;
    access.now = cacheBenchNow;
    setProceduralDiskCacheAccess(&access);
    setGraphicsDevice(createNullGraphicsDevice());
    for (int32_t m = 0; m < kCacheBenchMaterials; ++m) {
        auto* material =
            VIREO_NEW(ProceduralMaterial, kMemLabelRuntimeAssets, kMemLabelRuntimeAssets, kCreateRegistered);
        material->loadingBehaviour = kProceduralLoadLinkWhileLoadingCached;
        for (int32_t i = 0; i < ProceduralMaterial::kContentHashBytes; ++i) {
            // Gives each material its own hash: material 2 gets 32, 33, 34 and so on. The hash
            // names the cache entry, so two equal hashes would share one folder.
            material->contentHash[i] = static_cast<uint8_t>(m * 16 + i);
        }
        ProceduralCachedOutputMap images;
        for (int32_t o = 0; o < kCacheBenchOutputs; ++o) {
            auto* texture =
                VIREO_NEW(ProceduralTextureAsset, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
            texture->attachMaterial(material);
            texture->outputType = kProceduralOutputRgba;
            // textureFormat is read just below for the image's format and byte count, so the
            // output type and this call have to come first.
            texture->updateFormat();
            // Keys run from 1 to 4. The key names the file within the material's entry, so it must
            // differ between the outputs of one material.
            texture->outputKey = static_cast<uint32_t>(o + 1);
            material->outputTextures.pushBack(texture);
            ProceduralCachedOutput image;
            image.width = kCacheBenchSide;
            image.height = kCacheBenchSide;
            image.format = static_cast<uint8_t>(texture->textureFormat);
            const uint64_t bytes =
                proceduralMipChainBytes(kCacheBenchSide, kCacheBenchSide, texture->textureFormat,
                                        computeMipCount(kCacheBenchSide, kCacheBenchSide, 1));
            image.data = ProceduralTextureService::onRuntimeAllocate(bytes, 16);
            for (uint64_t b = 0; b < bytes; ++b) {
                // Fills the block with a repeating pattern cut to 8 bits: byte 100 of output 3 in
                // material 2 is 700 + 2 + 3 = 705, stored as 193.
                static_cast<uint8_t*>(image.data)[b] = static_cast<uint8_t>(b * 7 + m + o);
            }
            images[texture] = image;
            const String name =
                proceduralCacheEntryName(material->contentHash, ProceduralMaterial::kContentHashBytes);
            // Rebuilds the path that cacheBenchEntryPath() gives for the entry, plus the file
            // name, so the plain loop can open the file directly. Pushed in the same order as
            // outputTextures, because that loop pairs the two by position.
            world.files.push_back(world.root + "/" + name.c_str() + "/" +
                                  proceduralCacheFileName(texture->outputKey).c_str());
        }
        // Writes the files through the callbacks installed above. The images are released right
        // after, so the timed loads have to fetch the pixels from the cache again.
        ProceduralMaterial::storeOutputsInCache(*material, images, TreeSet<uint32_t>{});
        releaseProceduralCachedOutputs(images);
        world.materials.push_back(material);
    }
    return world;
}

// The engine: each material's cache load, then every output's upload.
double cacheBenchEngine(CacheBenchWorld& world, uint64_t& bytes) {
    const auto start = std::chrono::steady_clock::now();
    for (ProceduralMaterial* material : world.materials) {
        // Fresh containers for each material, so the upload loop below sees just this material's
        // images.
        ProceduralCachedOutputMap images;
        TreeSet<uint32_t> cached;
        // A miss ends the program, since skipping a material's reads and uploads would make the
        // engine look faster than it is.
        if (!ProceduralMaterial::loadOutputsFromCache(*material, images, cached)) {
            std::abort();
        }
        for (auto& [texture, image] : images) {
            texture->uploadOutput(image.data, image.width, image.height, image.mipCount);
            // Counted from the image's size and the full mip chain, not from what was read. The
            // benchmark compares the total with the plain loop's, which takes its lengths from the
            // file headers.
            bytes += proceduralMipChainBytes(image.width, image.height, texture->textureFormat,
                                             computeMipCount(image.width, image.height, 1));
        }
        // Inside the timed span on purpose: the plain loop's time includes freeing its blocks too.
        releaseProceduralCachedOutputs(images);
    }
    return cacheBenchSeconds(start);
}

// The plain loop: read each file whole into a fresh block and upload its pixels.
double cacheBenchPlain(CacheBenchWorld& world, uint64_t& bytes) {
    GraphicsDevice* device = getGraphicsDevice();
    const auto start = std::chrono::steady_clock::now();
    // Runs on across materials and is not reset for each one, matching the flat order of
    // world.files.
    size_t next = 0;
    for (ProceduralMaterial* material : world.materials) {
        for (ProceduralTextureAsset* texture : material->outputTextures) {
            FILE* file = std::fopen(world.files[next++].c_str(), "rb");
            uint8_t header[16];
            if (file == nullptr || std::fread(header, 1, 16, file) != 16) {
                std::abort();
            }
            // Three header fields are used, copied out in the machine's byte order: width at byte
            // 4 and height at byte 6, two bytes each, and the data length at byte 12, four bytes.
            // For these files they are 256, 256 and 349,524.
            uint32_t n = 0;
            std::memcpy(&n, header + 12, 4);
            uint16_t width = 0;
            uint16_t height = 0;
            std::memcpy(&width, header + 4, 2);
            std::memcpy(&height, header + 6, 2);
            void* data = ProceduralTextureService::onRuntimeAllocate(n, 16);
            // A short read aborts, so a truncated file cannot pass as a quick one.
            if (data == nullptr || std::fread(data, 1, n, file) != n) {
                std::abort();
            }
            std::fclose(file);
            const int32_t mips = computeMipCount(width, height, 1);
            // Targets the same texture id, format and size as the engine's upload of this output,
            // which keeps the device's share of the work equal on both sides.
            device->uploadTexture2D(texture->textureId, kTextureDimension2D, data, static_cast<int32_t>(n),
                                    width, height, static_cast<int32_t>(texture->textureFormat), mips, 0, 0,
                                    0, 0);
            bytes += n;
            // Freed before the next file is opened, so the allocator can hand the same large block
            // out again.
            ProceduralTextureService::onRuntimeFree(data);
        }
    }
    return cacheBenchSeconds(start);
}

// Takes the vector by value because sorting reorders it. With an even count it returns the upper
// of the two middle times: for 20 times, index 10, the 11th smallest. The list must not be empty,
// which the fixed iteration counts below ensure.
double cacheBenchMedian(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_ProceduralOutputsFromDiskCache(benchmark::State& state) {
    // Building the world happens before the timing loop, so generating and storing the files is
    // not measured.
    CacheBenchWorld& world = cacheBenchWorld();
    std::vector<double> engine;
    std::vector<double> plain;
    uint64_t engineBytes = 0;
    uint64_t plainBytes = 0;
    for (auto _ : state) {
        engine.push_back(cacheBenchEngine(world, engineBytes));
        plain.push_back(cacheBenchPlain(world, plainBytes));
        // Reports the engine's time alone as the iteration time; the plain loop shows up just in
        // the counters and the printed line.
        state.SetIterationTime(engine.back());
    }
    // Both sides moved the same pixels.
    if (engineBytes != plainBytes) {
        std::abort();
    }
    const double engineTime = cacheBenchMedian(engine);
    const double plainTime = cacheBenchMedian(plain);
    // engineBytes adds up over all iterations, so it is divided by their number to give the
    // megabytes of one pass, about 22.4.
    const double megabytes = static_cast<double>(engineBytes) / static_cast<double>(engine.size()) / 1e6;
    state.counters["engine_MBps"] = megabytes / engineTime;
    state.counters["plain_MBps"] = megabytes / plainTime;
    // Above 1 the engine is slower than the plain loop: 12 ms against 10 ms gives 1.2.
    state.counters["ratio"] = engineTime / plainTime;
    std::printf(
        "%d materials x %d outputs from the disk cache (%.1f MB): engine %.2f ms, plain loop %.2f ms, "
        "ratio %.2f\n",
        kCacheBenchMaterials, kCacheBenchOutputs, megabytes, engineTime * 1e3, plainTime * 1e3,
        engineTime / plainTime);
}
// Manual time is needed because each iteration also runs the plain loop, which wall time would
// include.
BENCHMARK(BM_ProceduralOutputsFromDiskCache)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// ---- materials through the service ----

constexpr int32_t kServiceBenchMaterials = 64;
constexpr int32_t kServiceBenchOutputs = 4;

// A null package means the world has not been set up yet; serviceBenchWorld() tests it to build
// everything once.
struct ServiceBenchWorld {
    ProceduralPackageAsset* package = nullptr;
    std::vector<ProceduralMaterial*> materials;
};

void serviceBenchRegisterClasses() {
    registerProceduralPackageAssetClass();
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

// One graph of four 256 x 256 uniform colour nodes (stored opcode 13, constant colours), output k + 1 made
// by node k, and one float input that no node reads.
std::vector<uint8_t> serviceBenchPackage() {
    // Each side is given as a power of two: 8 in both fields stands for 2^8 = 256.
    constexpr uint32_t kSize256 = (8u << 8) | (8u << 12);
    test::ProctexDocument document;
    document.words({0u});
    test::ProctexGraph graph;
    graph.inputs = {{0, 100}};
    graph.variants.resize(1);
    for (int32_t k = 0; k < kServiceBenchOutputs; ++k) {
        // These ids, 1 to 4, are the ones the textures carry as outputKey in serviceBenchWorld();
        // the two numberings have to stay in step.
        graph.outputIds.push_back(static_cast<uint32_t>(k + 1));
        // Makes the four colours differ: output 1 is (0.2, 0.5, 0.8, 1.0) and output 4 is (0.8,
        // 0.5, 0.2, 1.0).
        const float v = 0.2f * static_cast<float>(k + 1);
        graph.variants[0].nodes.push_back(document.node(
            13u | kSize256 | (1u << 24), {test::proctexFloatBits(v), test::proctexFloatBits(0.5f),
                                          test::proctexFloatBits(1.0f - v), test::proctexFloatBits(1.0f)}));
        graph.variants[0].outputs.push_back({0x10u + static_cast<uint32_t>(k), static_cast<uint32_t>(k)});
    }
    graph.variants[0].defaultValues = document.words(std::vector<uint32_t>(8, 0));
    return test::proctexPackage(document, {graph});
}

bool serviceBenchBusy(ServiceBenchWorld& world) {
    ProceduralTextureService* service = getProceduralTextureService();
    for (ProceduralMaterial* material : world.materials) {
        if (service->isMaterialBusy(material)) {
            return true;
        }
    }
    return false;
}

// Updates the service until no material has work left.
void serviceBenchFinish(ServiceBenchWorld& world) {
    ProceduralTextureService* service = getProceduralTextureService();
    // Two minutes is a ceiling for a stuck worker: the program then ends with a message instead of
    // looping forever.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (serviceBenchBusy(world)) {
        service->update(false);
        if (std::chrono::steady_clock::now() > limit) {
            std::fprintf(stderr, "the procedural materials did not finish\n");
            std::abort();
        }
        // Gives up the processor between polls so that the service's worker can get on with the
        // jobs being waited for.
        std::this_thread::yield();
    }
    // One more update after the last busy material has cleared. It runs even when nothing was busy
    // on entry, and its cost counts in the engine's time.
    service->update(false);
}

ServiceBenchWorld& serviceBenchWorld() {
    static ServiceBenchWorld world;
    if (world.package != nullptr) {
        return world;
    }
    // Keeps the device that the disk cache benchmark may have set already, and creates one when
    // this benchmark runs alone, for instance through a filter.
    if (getGraphicsDevice() == nullptr) {
        setGraphicsDevice(createNullGraphicsDevice());
    }
    // Registers the classes, so it comes before produceObject() asks for the package by its class
    // id.
    startEntityTestWorld(serviceBenchRegisterClasses, nullptr);
    setProceduralRuntimeCalls(nullptr);
    createProceduralTextureService();
    world.package = static_cast<ProceduralPackageAsset*>(
        produceObject(ProceduralPackageAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // The package has its bytes before any material that refers to it is awakened.
    for (uint8_t byte : serviceBenchPackage()) {
        world.package->packageBytes.pushBack(byte);
    }
    for (int32_t m = 0; m < kServiceBenchMaterials; ++m) {
        ProceduralMaterial* material =
            ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        material->flags = kProceduralMaterialKeepReadable;
        material->loadingBehaviour = kProceduralLoadAtAwake;
        material->nameTag = "bench";
        material->packageReference.instanceId = world.package->getInstanceId();
        for (int32_t o = 0; o < kServiceBenchOutputs; ++o) {
            ProceduralTextureAsset* texture =
                ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
            texture->outputType = kProceduralOutputRgba;
            texture->updateFormat();
            texture->outputKey = static_cast<uint32_t>(o + 1);
            texture->alphaFromFirstChannel = 0;
            // Material and texture refer to each other by instance id, here and in
            // outputReferences below. The direct pointers in outputTextures, which the plain loop
            // uses, are checked after linking.
            texture->materialReference.instanceId = material->getInstanceId();
            texture->uploadPlaceholder();
            material->outputReferences.pushBack(ObjectReference{texture->getInstanceId()});
        }
        ProceduralInputDesc input;
        input.name = "level";
        input.valueType = 0;
        input.runtimeInputIndex = 0;
        material->inputs.pushBack(input);
        // Called last, once the package, outputs and input are all in place, since waking is what
        // starts the material's loading.
        material->awakeFromLoad(kAwakeLoadedOnMainThread);
        world.materials.push_back(material);
    }
    // Lets the first load and generation finish here, so the timed rebuilds start from linked
    // materials with no work pending.
    serviceBenchFinish(world);
    for (ProceduralMaterial* material : world.materials) {
        // The plain loop uses each package handle and indexes four output textures without
        // checking them, so a material that lacks either stops the run here.
        if ((material->flags & kProceduralMaterialBroken) != 0 || material->getPackageHandle() == nullptr ||
            material->outputTextures.size() != static_cast<size_t>(kServiceBenchOutputs)) {
            std::fprintf(stderr, "a procedural material did not link\n");
            std::abort();
        }
    }
    return world;
}

// The engine: every material rebuilt, then updates until every output is uploaded.
double serviceBenchEngine(ServiceBenchWorld& world) {
    const auto start = std::chrono::steady_clock::now();
    // All 64 rebuilds are requested before the first wait, so the service has the whole batch to
    // work through.
    for (ProceduralMaterial* material : world.materials) {
        material->rebuild();
    }
    serviceBenchFinish(world);
    return cacheBenchSeconds(start);
}

// The plain loop: for each material the same package's four outputs queued, run, fetched, uploaded,
// copied as the readable copy and freed.
double serviceBenchPlain(ServiceBenchWorld& world, std::vector<uint8_t>& readable, uint64_t& bytes) {
    GraphicsDevice* device = getGraphicsDevice();
    const auto start = std::chrono::steady_clock::now();
    for (ProceduralMaterial* material : world.materials) {
        // The engine side has returned by now, which means no material was busy, so the calling
        // thread can drive the material's package itself.
        TexgenPackage* package = material->getPackageHandle();
        uint32_t uids[kServiceBenchOutputs];
        for (int32_t o = 0; o < kServiceBenchOutputs; ++o) {
            uids[o] = material->outputTextures[o]->linkedUid;
        }
        // Order matters: the four outputs are queued, then run, then fetched. The run is skipped
        // if queueing fails, and either failure aborts.
        if (texgenQueueRender(package, kTexgenRenderById, uids, kServiceBenchOutputs, 1) != kTexgenSuccess ||
            texgenRun(package, 0) != kTexgenSuccess) {
            std::abort();
        }
        for (int32_t o = 0; o < kServiceBenchOutputs; ++o) {
            TexgenOutputData data{};
            if (texgenFetchOutput(package, kTexgenRenderById, uids[o], 1, &data) != kTexgenSuccess) {
                std::abort();
            }
            ProceduralTextureAsset* texture = material->outputTextures[o];
            const int32_t mips = data.mipCount;
            const uint64_t n = proceduralMipChainBytes(data.width, data.height, texture->textureFormat, mips);
            device->uploadTexture2D(texture->textureId, kTextureDimension2D, data.pixels,
                                    static_cast<int32_t>(n), data.width, data.height,
                                    static_cast<int32_t>(texture->textureFormat), mips, 0, 0, 0, 0);
            // The readable copy covers the top level alone, 256 * 256 * 4 = 262,144 bytes, while
            // the upload takes the whole chain. Starting with size_t keeps the product from being
            // computed in a narrower type.
            const size_t level0 = size_t{data.width} * data.height * 4;
            // The vector is passed in and reused, so with equal sizes it allocates once and later
            // calls just copy.
            readable.resize(level0);
            std::memcpy(readable.data(), data.pixels, level0);
            bytes += n;
            // The fetched pixels are the caller's to free, and this comes after both the upload
            // and the copy have read them.
            ProceduralTextureService::onRuntimeFree(data.pixels);
        }
    }
    return cacheBenchSeconds(start);
}

void BM_ProceduralMaterialsThroughTheService(benchmark::State& state) {
    const int32_t budget = static_cast<int32_t>(state.range(0));
    ServiceBenchWorld& world = serviceBenchWorld();
    // Set after the world is built and before timing. Both budgets run on the same materials,
    // since the world is made once.
    setProceduralJobBudget(budget);
    std::vector<double> engine;
    std::vector<double> plain;
    std::vector<uint8_t> readable;
    uint64_t plainBytes = 0;
    for (auto _ : state) {
        engine.push_back(serviceBenchEngine(world));
        plain.push_back(serviceBenchPlain(world, readable, plainBytes));
        state.SetIterationTime(engine.back());
    }
    const double engineTime = cacheBenchMedian(engine);
    const double plainTime = cacheBenchMedian(plain);
    state.counters["ratio"] = engineTime / plainTime;
    std::printf("%d materials x %d outputs through the service, job budget %d: engine %.2f ms, plain loop "
                "%.2f ms, ratio %.2f\n",
                kServiceBenchMaterials, kServiceBenchOutputs, budget, engineTime * 1e3, plainTime * 1e3,
                engineTime / plainTime);
}
// Runs twice, with job budget 1 and then 4, at ten iterations each.
BENCHMARK(BM_ProceduralMaterialsThroughTheService)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

} // namespace

} // namespace vireo

// Defines main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
