// libFuzzer entry point for procedural texture packages: the input's first byte chooses a small kind-0
// memory limit (bit 0) and the next 32 bytes are input values (read as floats, so NaN and infinities come
// up); the rest is the package blob. A blob that loads gets every input set from those values, one render
// of every output and the run loop, then the first output is fetched (and freed: the fetch hands its chain
// over) and the package is released. Damaged blobs must be refused (code 2) and loaded
// ones rendered without reading outside the blob's exactly sized copy, without hanging, and with every
// allocation of the allocate callback freed again once the package and its instance (made for each input,
// with two workers, so that the leak check sees the pools' records go too) are released.
// The seeds are packages of the tests' writer: a chain of filters with an input, one with a start program,
// one with an input of every node and an inline node, and pattern nodes (grey and colour) whose trees use
// every pattern node kind, programs with seeds, a sampled and a drawn image and wrapping, and image import
// nodes with embedded images (raw colour and grey pixels, one and two JPEG streams that libjpeg-turbo
// encodes, one with restart markers) beside a host image node (no host callbacks: a cleared image).
#include "FuzzSupport.h"

#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "support/ProctexPackageWriter.h"
#include "support/TexgenJpegStreams.h"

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

// The blob with the embedded bytes appended and named by the word at +4 of each node that imports them.
test::ProctexTestBlob packageFuzzEmbed(const test::ProctexTestPackage& package,
                                       const std::vector<uint8_t>& embedded,
                                       const std::vector<uint32_t>& importers) {
    test::ProctexTestBlob blob = test::writeProctexPackage(package);
    const uint32_t at = blob.size();
    std::vector<uint8_t> bytes = embedded;
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    blob.words.resize(blob.words.size() + bytes.size() / 4);
    std::memcpy(blob.bytes() + at, bytes.data(), bytes.size());
    for (uint32_t node : importers) {
        blob.put32(blob.nodeCodeOffsets[node] + 4, at);
    }
    return blob;
}

void packageFuzzAddBlob(FuzzSeeds& seeds, const char* name, const test::ProctexTestBlob& blob);

void packageFuzzAddSeed(FuzzSeeds& seeds, const char* name, const test::ProctexTestPackage& package) {
    packageFuzzAddBlob(seeds, name, test::writeProctexPackage(package));
}

void packageFuzzAddBlob(FuzzSeeds& seeds, const char* name, const test::ProctexTestBlob& blob) {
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

test::ProctexTestPackage packageFuzzPattern(bool colour);

// Image import nodes (kinds 32 and 33): byte 2 holds the header form (bits 0-1) and the host flag (bit 3),
// byte 3 the embedded format code (0 raw, 4 compressed streams), the word at +4 the data's blob offset.
void packageFuzzAddImports(FuzzSeeds& seeds) {
    test::ProctexTestPackage raw;
    raw.nodes.push_back({33, 0x54, 0, 0, {}, {0}});
    raw.nodes.push_back({32, 0x44, 0, 0, {}, {0}});
    raw.nodes.push_back({33, 0x44, 0x08, 0, {}, {16}});
    raw.outputs.push_back({1, 0x041, 0, 0});
    raw.outputs.push_back({2, 0x081, 0, 1});
    raw.outputs.push_back({3, 0x041, 0, 2});
    test::ProctexTestInput image;
    image.type = 5;
    image.slot = 16;
    image.id = 9;
    image.allNodes = true;
    raw.inputs.push_back(image);
    std::vector<uint8_t> pixels(32 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 5));
    }
    packageFuzzAddBlob(seeds, "import-raw", packageFuzzEmbed(raw, pixels, {0, 1}));
    // A 4:2:0 stream with restart markers, then a grey one after it for the two-stream form.
    const std::vector<uint8_t> colour = testJpegPicture(32, 32, 3);
    const std::vector<uint8_t> grey = testJpegPicture(16, 16, 1);
    TestJpegForm subsampled;
    subsampled.lumaH = subsampled.lumaV = 2;
    subsampled.restartMcus = 1;
    subsampled.quality = 50;
    TestJpegForm plain;
    plain.components = 1;
    const std::vector<uint8_t> first = encodeTestJpeg(colour.data(), 32, 32, subsampled);
    const std::vector<uint8_t> second = encodeTestJpeg(grey.data(), 16, 16, plain);
    std::vector<uint8_t> streams(8);
    const uint32_t lengths[2] = {static_cast<uint32_t>(first.size()), static_cast<uint32_t>(second.size())};
    std::memcpy(streams.data(), lengths, 8);
    streams.insert(streams.end(), first.begin(), first.end());
    streams.insert(streams.end(), second.begin(), second.end());
    test::ProctexTestPackage jpeg;
    jpeg.nodes.push_back({33, 0x55, 2, 4, {}, {0}});
    jpeg.nodes.push_back({32, 0x44, 0, 4, {}, {0}});
    jpeg.outputs.push_back({1, 0x041, 0, 0});
    jpeg.outputs.push_back({2, 0x081, 0, 1});
    packageFuzzAddBlob(seeds, "import-jpeg", packageFuzzEmbed(jpeg, streams, {0, 1}));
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
    packageFuzzAddSeed(seeds, "pattern-grey", packageFuzzPattern(false));
    packageFuzzAddSeed(seeds, "pattern-colour", packageFuzzPattern(true));
    packageFuzzAddImports(seeds);
}

uint32_t packageFuzzBits(float value) {
    uint32_t b = 0;
    std::memcpy(&b, &value, 4);
    return b;
}

// A quad node drawing (kind 1 shape, 2 image) with every slot constant but a seeded position program;
// returns its word index.
size_t packageFuzzQuad(std::vector<uint32_t>& t, uint32_t base, bool colour, uint8_t drawing, uint8_t index,
                       uint8_t byte2, float scale) {
    const size_t node = t.size();
    t.insert(t.end(), {uint32_t(0x10 | 1 << 2 | 2) | uint32_t(1 << 6 | 1 << 4 | 1 << 2 | 1) << 8 |
                           uint32_t(drawing | byte2) << 16 | uint32_t(index) << 24,
                       0, 0, 0, 0, 0});
    const size_t program = t.size();
    t.insert(t.end(), {32, 1, packageFuzzBits(0.5f), 19, 1, packageFuzzBits(0.5f), 19, 0});
    t[node + 1] = base + 4 * static_cast<uint32_t>(t.size());
    t.insert(t.end(), {0, 0});
    for (int c = 0; c < (colour ? 4 : 1); ++c) {
        t.push_back(packageFuzzBits(0.8f));
    }
    t.push_back(base + 4 * static_cast<uint32_t>(program));
    for (float v : {0.0f, 0.0f, scale, scale, 0.1f, 0.3f}) {
        t.push_back(packageFuzzBits(v));
    }
    return node;
}

// A pattern node's words (after its four code bytes) with its tree, for the tree's blob offset base.
std::vector<uint32_t> packageFuzzPatternWords(uint32_t base, bool colour) {
    std::vector<uint32_t> t;
    const uint32_t at = base;
    auto here = [&] { return at + 4 * static_cast<uint32_t>(t.size()); };
    // The root: a disc with one child for all quadrants, a repeat of 3.
    const size_t root = packageFuzzQuad(t, at, colour, 1, 13, 0x10, 0.4f);
    const size_t repeat = t.size();
    t.insert(t.end(), {3u << 5 | 3u << 24, 0, 0, 0});
    t[root + 2] = at + 4 * static_cast<uint32_t>(repeat);
    // Per iteration a select of two: a cone quad (maximum variant) and an if/else on a random number.
    const size_t select = t.size();
    t.insert(t.end(), {2u << 5 | 2u << 24, 0, 0, 0});
    t[repeat + 2] = at + 4 * static_cast<uint32_t>(select);
    t[select + 1] = here();
    t.insert(t.end(), {32, 1, packageFuzzBits(2.0f), 19, 0});
    t[select + 2] = at + 4 * static_cast<uint32_t>(packageFuzzQuad(t, at, colour, 1, 0, 0x20, 0.3f));
    const size_t branch = t.size();
    t.insert(t.end(), {1u << 5, 0, 0, 0});
    t[select + 3] = at + 4 * static_cast<uint32_t>(branch);
    t[branch + 3] = here();
    t.insert(t.end(), {32, 1, packageFuzzBits(1.0f), 19, 1, packageFuzzBits(0.5f), 8, 16, 0});
    t[branch + 1] = at + 4 * static_cast<uint32_t>(packageFuzzQuad(t, at, colour, 1, 14, 0, 0.2f));
    t[branch + 2] = at + 4 * static_cast<uint32_t>(packageFuzzQuad(t, at, colour, 2, 0, 0x20, 0.25f));
    // The repeat's first child samples input 0 for its position.
    const size_t sampler = packageFuzzQuad(t, at, colour, 1, 10, 0, 0.5f);
    const size_t samplerStream = (t[sampler + 1] - at) / 4;
    t[samplerStream + 2 + (colour ? 4 : 1)] = here(); // its position program

    t.insert(t.end(), {36, 37, colour ? 39u : 38u, 36, 0});
    t[repeat + 1] = at + 4 * static_cast<uint32_t>(sampler);
    std::vector<uint32_t> words = {0x02 | 1u << 5 | 1u << 3 | 1u << 16, base};
    words.insert(words.end(), {1, 0, 0}); // sampled: node 0; drawn: node 0
    for (int c = 0; c < (colour ? 4 : 1); ++c) {
        words.push_back(packageFuzzBits(0.1f));
    }
    words.insert(words.end(), {packageFuzzBits(0.7f), packageFuzzBits(1.0f)});
    for (float v : {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}) {
        words.push_back(packageFuzzBits(v));
    }
    words.insert(words.end(), t.begin(), t.end());
    return words;
}

test::ProctexTestPackage packageFuzzPattern(bool colour) {
    // The code of the pattern node starts where the first write puts it; its tree follows its parameters.
    auto build = [colour](uint32_t base) {
        test::ProctexTestPackage package;
        package.nodes.push_back(
            {static_cast<uint8_t>(colour ? 13 : 12), 0x55, 0, 1, {}, {packageFuzzBits(0.6f)}});
        package.nodes.push_back({static_cast<uint8_t>(colour ? 9 : 8),
                                 0x55,
                                 0xA0,
                                 1 << 4 | 1 << 6 | 1 << 2,
                                 {},
                                 packageFuzzPatternWords(base, colour)});
        package.edgeCount = 2;
        package.outputs.push_back({5, 0x020, 0, 1});
        return package;
    };
    const uint32_t code = test::writeProctexPackage(build(0)).nodeCodeOffsets.back();
    const uint32_t parameterWords = 2 + 3 + (colour ? 4 : 1) + 2 + 8;
    return build(code + 4 + 4 * parameterWords);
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
        // A fetched chain is handed over to the host, which frees it as the engine does once it has
        // uploaded it; an output not fetched goes with its package.
        if (texgenFetchOutput(package, 0, 0, 1, out) == kTexgenSuccess && out[0].pixels != nullptr) {
            packageFuzzFree(out[0].pixels);
        }
        texgenReleasePackage(package);
    }
    texgenDestroyInstance(instance);
    if (g_packageFuzzOutstanding.load() != before) {
        std::abort(); // an allocation of the callback was not freed
    }
    std::free(blob);
    return 0;
}
