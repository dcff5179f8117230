// libFuzzer entry point for procedural texture packages: the input's first byte chooses a small kind-0
// memory limit (bit 0) and the next 32 bytes are input values (read as floats, so NaN and infinities come
// up); the rest is the package blob. A blob that loads gets every input set from those values, one render
// of every output and the run loop, then is released. Damaged blobs must be refused (code 2) and loaded
// ones rendered without reading outside the blob's exactly sized copy, without hanging, and with every
// allocation of the allocate callback freed again once the package and its instance (made for each input,
// with two workers, so that the leak check sees the pools' records go too) are released.
// The seeds are packages of the tests' writer: a chain of filters with an input, one with a start program,
// one with an input of every node and an inline node.
#include "FuzzSupport.h"

#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "support/ProctexPackageWriter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

std::atomic<int64_t> g_packageFuzzOutstanding{0};

void* packageFuzzAllocate(size_t size, size_t alignment) {
    void* block = std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 127) & ~size_t{127});
    if (block != nullptr) {
        ++g_packageFuzzOutstanding;
    }
    return block;
}

void packageFuzzFree(void* block) {
    --g_packageFuzzOutstanding;
    std::free(block);
}

constexpr size_t kPackageFuzzControlBytes = 33;

void packageFuzzAddSeed(FuzzSeeds& seeds, const char* name, const test::ProctexTestPackage& package) {
    const test::ProctexTestBlob blob = test::writeProctexPackage(package);
    std::vector<uint8_t> bytes(kPackageFuzzControlBytes, 0);
    const float values[8] = {0.5f, -1.0f, 2.0f, 1e30f, 0.0f, 3.0f, 0.25f, 1.0f};
    std::memcpy(bytes.data() + 1, values, sizeof(values));
    const auto* at = static_cast<const uint8_t*>(blob.data());
    bytes.insert(bytes.end(), at, at + blob.size());
    seeds.add(name, bytes.data(), bytes.size());
    bytes[0] = 1;
    std::string small = std::string(name) + "-small-limit";
    seeds.add(small.c_str(), bytes.data(), bytes.size());
}

void packageFuzzWriteSeeds(FuzzSeeds& seeds) {
    test::ProctexTestPackage chain;
    chain.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    chain.nodes.push_back({4, 0x55, 0, 0, {0}, {}});
    chain.nodes.push_back({0, 0x44, 0, 0x04, {0, 1}, {}});
    chain.outputs.push_back({10, 0x020, 0, 1});
    chain.outputs.push_back({20, 0x250, 0, 2});
    test::ProctexTestInput input;
    input.slot = 16;
    input.id = 7;
    input.nodes = {0, 2};
    chain.inputs.push_back(input);
    packageFuzzAddSeed(seeds, "chain", chain);
    test::ProctexTestPackage started = chain;
    started.startProgram = {5 | 1u << 16, 5 | 2u << 16, 7, 6 | 16u << 16, 0};
    packageFuzzAddSeed(seeds, "start-program", started);
    test::ProctexTestPackage every = chain;
    every.inputs[0].allNodes = true;
    every.inputs[0].type = 3;
    every.nodes[1].byte2 = 0x40;
    packageFuzzAddSeed(seeds, "every-node-inline", every);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    fuzzWriteSeedsWhenAsked(packageFuzzWriteSeeds);
    installTexgenEvaluation();
    texgenOverrideCoreCount(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < kPackageFuzzControlBytes) {
        return 0;
    }
    TexgenInstance* instance = nullptr;
    if (texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0) != kTexgenSuccess) {
        std::abort();
    }
    texgenSetCallback(instance, kTexgenCallbackAllocate,
                      reinterpret_cast<TexgenCallback>(&packageFuzzAllocate));
    texgenSetCallback(instance, kTexgenCallbackFree, reinterpret_cast<TexgenCallback>(&packageFuzzFree));
    const size_t blobSize = size - kPackageFuzzControlBytes;
    // An exactly sized, aligned copy from the C allocator, whose blocks the address sanitizer guards.
    void* blob = std::aligned_alloc(4, (blobSize + 3) & ~size_t{3});
    if (blob == nullptr) {
        texgenDestroyInstance(instance);
        return 0;
    }
    std::memcpy(blob, data + kPackageFuzzControlBytes, blobSize);
    TexgenSettings settings{};
    if ((data[0] & 1) != 0) {
        settings.memoryLimits[0] = 4096;
    }
    const int64_t before = g_packageFuzzOutstanding.load();
    TexgenPackage* package = nullptr;
    if (texgenCreatePackage(&package, instance, blob, static_cast<uint32_t>(blobSize), &settings) ==
        kTexgenSuccess) {
        TexgenInputInfo info{};
        for (uint32_t index = 0; texgenGetInputInfo(package, index, &info) == kTexgenSuccess; ++index) {
            uint32_t values[4] = {};
            std::memcpy(values, data + 1 + 16 * (index % 2), 16);
            texgenSetInput(package, 0, index, info.type, info.type == 5 ? nullptr : values, index);
        }
        texgenQueueRender(package, 0, nullptr, 0, 1);
        texgenRun(package, 0);
        TexgenOutputData out[4]{};
        texgenFetchOutput(package, 0, 0, 1, out);
        texgenReleasePackage(package);
    }
    texgenDestroyInstance(instance);
    if (g_packageFuzzOutstanding.load() != before) {
        std::abort(); // an allocation of the callback was not freed
    }
    std::free(blob);
    return 0;
}
