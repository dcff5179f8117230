// Covers the blur node rendered from end to end with the real box blur and transpose kernels: a constant
// colour blurred with radii whose four-channel end-tap weight 256 (a mod 256) + 256 would reach 65536 (a =
// 511, 767) comes back as the constant within the truncation of its two passes, as it does at radii where
// the weight stays below (a = 300, 640); the render is the same on one worker and on four.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenPackage.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

void* blurNodeAllocate(size_t size, size_t alignment) {
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void blurNodeFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

uint32_t blurNodeBits(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

// Renders a 32 x 32 colour node of one colour through a blur node whose radius is a / 256 pixels along both
// axes (intensity 8, scales a / 256, so intensity x scale x 32 = a in 1/256 pixel) and returns level 0.
std::vector<uint8_t> blurNodeRender(const uint8_t colour[4], uint32_t a, int32_t cores) {
    installTexgenEvaluation();
    texgenOverrideCoreCount(cores);
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenOverrideCoreCount(0);
    texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&blurNodeAllocate));
    texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&blurNodeFree));
    test::ProctexTestPackage description;
    uint32_t packed = 0;
    std::memcpy(&packed, colour, 4);
    description.nodes.push_back({13, 0x55, 0, 3, {}, {packed}});
    const float scale = static_cast<float>(a) / 256.0f;
    description.nodes.push_back(
        {21, 0x55, 0x81, 1u << 3, {0}, {blurNodeBits(scale), blurNodeBits(scale), blurNodeBits(8.0f)}});
    description.outputs.push_back({1, 0x040, 0, 1});
    const test::ProctexTestBlob blob = test::writeProctexPackage(description);
    TexgenPackage* package = nullptr;
    EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    EXPECT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
    TexgenOutputData data{};
    std::vector<uint8_t> level;
    if (texgenFetchOutput(package, 0, 0, 1, &data) == kTexgenSuccess && data.pixels != nullptr) {
        const auto* at = static_cast<const uint8_t*>(data.pixels);
        level.assign(at, at + 32 * 32 * 4);
        texgenFree(instance, data.pixels); // the fetch handed the chain over
    }
    EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    return level;
}

TEST(BlurNodeTest, AConstantColourStaysConstantWhenTheEndTapWeightWouldReach65536) {
    const uint8_t colour[4] = {200, 120, 255, 64};
    for (uint32_t a : {300u, 511u, 640u, 767u}) {
        SCOPED_TRACE(testing::Message() << "a " << a);
        const std::vector<uint8_t> level = blurNodeRender(colour, a, 1);
        ASSERT_EQ(level.size(), 32u * 32u * 4u);
        for (size_t i = 0; i < level.size(); ++i) {
            // Each pass truncates once: at most one unit each.
            ASSERT_LE(std::abs(int(level[i]) - int(colour[i % 4])), 2) << "byte " << i;
        }
        EXPECT_EQ(blurNodeRender(colour, a, 4), level);
    }
}

} // namespace
} // namespace vireo
