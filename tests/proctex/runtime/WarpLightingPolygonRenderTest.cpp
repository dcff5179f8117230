// Covers packages whose nodes run the slope lighting, directional warp, gradient warp (plain and turned)
// and polygon fill kernels, rendered from end to end through the real runtime, evaluators and kernels: grey
// and colour polygon drawings feed warps and lightings of both formats; every output comes out the same
// bytes on one worker and on four, the drawings hold both their background and their polygons' colours,
// every filter changes its source, and every allocation is freed when the package and the instance go.

#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <vector>

namespace vireo {
namespace {

std::atomic<int64_t> g_nodesRenderOutstanding{0};

void* nodesRenderAllocate(size_t size, size_t alignment) {
    ++g_nodesRenderOutstanding;
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void nodesRenderFree(void* block) {
    --g_nodesRenderOutstanding;
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

uint32_t nodesRenderBits(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

// Polygon commands as the fill kernels read them.
void nodesRenderColour(std::vector<uint32_t>* words, uint32_t bits8to31) {
    words->push_back(2u | bits8to31 << 8);
}
void nodesRenderPolygon(std::vector<uint32_t>* words, const std::vector<std::pair<float, float>>& points) {
    words->push_back(3u);
    words->push_back(static_cast<uint32_t>(points.size()));
    for (const auto& p : points) {
        words->push_back(nodesRenderBits(p.first));
        words->push_back(nodesRenderBits(p.second));
    }
}

// Node 0: a grey drawing (a star and a triangle over 0.2); node 1: a colour drawing (three polygons over a
// dark blue); then the filters on them, each 64 x 64, and an output per node.
struct NodesRenderPackage {
    test::ProctexTestPackage description;
    size_t listWordOfNode[2] = {}; // where each drawing's command list starts among its extra words

    NodesRenderPackage() {
        std::vector<uint32_t> grey = {0, nodesRenderBits(0.2f)};
        listWordOfNode[0] = grey.size();
        nodesRenderColour(&grey, 0xFF);
        nodesRenderPolygon(&grey,
                           {{0.5f, 0.05f}, {0.76f, 0.86f}, {0.07f, 0.36f}, {0.93f, 0.36f}, {0.24f, 0.86f}});
        nodesRenderColour(&grey, 0x60);
        nodesRenderPolygon(&grey, {{0.05f, 0.6f}, {0.45f, 0.95f}, {0.1f, 0.98f}});
        grey.push_back(4u);
        std::vector<uint32_t> colour = {0, nodesRenderBits(0.1f), nodesRenderBits(0.2f),
                                        nodesRenderBits(0.5f), nodesRenderBits(1.0f)};
        listWordOfNode[1] = colour.size();
        nodesRenderColour(&colour, 0x2080E0);
        nodesRenderPolygon(&colour, {{0.1f, 0.1f}, {0.9f, 0.2f}, {0.5f, 0.7f}});
        nodesRenderColour(&colour, 0xF0C010);
        nodesRenderPolygon(&colour, {{0.3f, 0.4f}, {0.95f, 0.5f}, {0.9f, 0.95f}, {0.35f, 0.9f}});
        nodesRenderColour(&colour, 0x40FF40);
        nodesRenderPolygon(&colour, {{0.0f, 0.7f}, {0.25f, 0.55f}, {0.3f, 1.0f}});
        colour.push_back(4u);
        const uint8_t kConstant = 1u << 5;
        description.nodes.push_back({10, 0x66, 0, kConstant, {}, grey});
        description.nodes.push_back({11, 0x66, 0, kConstant, {}, colour});
        const std::vector<uint32_t> angled = {nodesRenderBits(0.5f), nodesRenderBits(2.0f),
                                              nodesRenderBits(0.75f), nodesRenderBits(0.125f)};
        const std::vector<uint32_t> directional = {nodesRenderBits(1.0f), nodesRenderBits(0.5f),
                                                   nodesRenderBits(0.25f), nodesRenderBits(0.3f)};
        description.nodes.push_back({15, 0x66, 0x20, 1, {1, 0}, {nodesRenderBits(0.5f)}});    // warp, colour
        description.nodes.push_back({14, 0x66, 0x21, 1, {0, 0}, {nodesRenderBits(-0.7f)}});   // warp, grey
        description.nodes.push_back({19, 0x66, 0x01, (1u << 3) | (1u << 1), {1, 0}, angled}); // angle warp
        description.nodes.push_back({18, 0x66, 0x01, (1u << 3) | (1u << 1), {0, 0}, angled});
        description.nodes.push_back({25, 0x66, 0xA1, (1u << 3) | (1u << 1), {1, 0}, directional});
        description.nodes.push_back({24, 0x66, 0x01, (1u << 3) | (1u << 1), {0, 0}, directional});
        description.nodes.push_back(
            {17,
             0x66,
             0,
             0,
             {1, 0},
             {nodesRenderBits(2.0f), nodesRenderBits(0.125f), 0x00C08040u, 0x00201008u}});
        description.nodes.push_back(
            {16,
             0x66,
             0,
             0,
             {0, 0},
             {nodesRenderBits(2.0f), nodesRenderBits(0.3f), nodesRenderBits(0.8f), nodesRenderBits(0.25f)}});
        for (uint32_t node = 0; node < description.nodes.size(); ++node) {
            const bool colourNode = (description.nodes[node].kind & 1) != 0;
            description.outputs.push_back(
                {node + 1, static_cast<uint16_t>(colourNode ? 0x041 : 0x081), 0, node});
        }
    }

    // The blob with each drawing's shape-data word naming its command list, and the lightings' vector
    // modes (constant highlight and shadow).
    test::ProctexTestBlob write() const {
        test::ProctexTestBlob blob = test::writeProctexPackage(description);
        for (uint32_t node = 0; node < 2; ++node) {
            const uint32_t code = blob.nodeCodeOffsets[node];
            blob.put32(code + 4, code + 4 + 4 * static_cast<uint32_t>(listWordOfNode[node]));
        }
        blob.put8(blob.nodeCodeOffsets[8] + 4, 0x5F);
        blob.put8(blob.nodeCodeOffsets[9] + 4, 0x55);
        return blob;
    }
};

// Renders every output on an instance of the given worker count; the outputs' bytes, in output order.
std::vector<std::vector<uint8_t>> nodesRender(int32_t cores) {
    installTexgenEvaluation();
    texgenOverrideCoreCount(cores);
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenOverrideCoreCount(0);
    texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&nodesRenderAllocate));
    texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&nodesRenderFree));
    NodesRenderPackage description;
    test::ProctexTestBlob blob = description.write();
    TexgenPackage* package = nullptr;
    EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    std::vector<std::vector<uint8_t>> outputs;
    if (package != nullptr) {
        const uint32_t count = static_cast<uint32_t>(description.description.outputs.size());
        EXPECT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
        EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
        std::vector<TexgenOutputData> data(count);
        EXPECT_EQ(texgenFetchOutput(package, 0, 0, count, data.data()), kTexgenSuccess);
        for (uint32_t i = 0; i < count; ++i) {
            const bool colourNode = (description.description.nodes[i].kind & 1) != 0;
            const size_t bytes = 64 * 64 * (colourNode ? 4 : 2);
            const auto* at = static_cast<const uint8_t*>(data[i].pixels);
            outputs.push_back(at != nullptr ? std::vector<uint8_t>(at, at + bytes) : std::vector<uint8_t>());
            texgenFree(instance, data[i].pixels); // the fetch handed the chain over
        }
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    }
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    return outputs;
}

TEST(WarpLightingPolygonRenderTest, OneWorkerAndFourWorkersRenderTheSameBytesThreads) {
    const int64_t before = g_nodesRenderOutstanding;
    const std::vector<std::vector<uint8_t>> one = nodesRender(1);
    EXPECT_EQ(g_nodesRenderOutstanding, before);
    const std::vector<std::vector<uint8_t>> four = nodesRender(4);
    EXPECT_EQ(g_nodesRenderOutstanding, before);
    ASSERT_EQ(one.size(), 10u);
    ASSERT_EQ(four.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
        ASSERT_FALSE(one[i].empty()) << "output " << i;
        EXPECT_EQ(one[i], four[i]) << "output " << i;
    }
    // The grey drawing: 0.2 around, 0x60 and 0xFF levels (exported to the full 16-bit range) inside.
    std::set<uint16_t> levels;
    for (size_t at = 0; at < one[0].size(); at += 2) {
        uint16_t value = 0;
        std::memcpy(&value, &one[0][at], 2);
        levels.insert(value);
    }
    EXPECT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels.count(uint16_t(2 * ((0xFF * 257) >> 1))), 1u);
    EXPECT_EQ(levels.count(uint16_t(2 * ((0x60 * 257) >> 1))), 1u);
    // Every filter moved or lit its source: none gives back the drawing it reads.
    for (size_t i = 2; i < one.size(); ++i) {
        const std::vector<uint8_t>& source = (one[i].size() == one[1].size()) ? one[1] : one[0];
        EXPECT_NE(one[i], source) << "output " << i;
    }
}

} // namespace
} // namespace vireo
