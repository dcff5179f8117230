// Covers what the package linker writes as the runtime reads it: stored packages are linked with the real
// linker, the linked image is loaded and rendered by the real runtime, and the pixels are compared with
// what the test computes or with the same node rendered in another form: a grey gradient map in
// interpolation mode 2 (keys of a position, a value and a tension) gives the linear ramp of its linear
// tension at the grey of its input; a gradient warp whose pair scales both axes by one half, with a clip
// rectangle behind it, renders as the warp of half the intensity without a pair; a transform by half the
// width wraps its columns around when the node word's horizontal wrap bit is set and holds the last column
// when it is not.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/linker/PackageLinker.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

void* linkedRenderAllocate(size_t size, size_t alignment) {
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void linkedRenderFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

uint32_t linkedRenderBits(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

// The linked image of a stored package with every output selected (little-endian target); empty when the
// link failed.
std::vector<uint32_t> linkStored(const std::vector<uint8_t>& stored) {
    PackageLinker* linker = nullptr;
    LinkJob* job = nullptr;
    EXPECT_EQ(linkerCreate(&linker, kLinkerInterfaceVersion, 19), kLinkOk);
    EXPECT_EQ(linkerCreateJob(&job, linker), kLinkOk);
    EXPECT_EQ(linkerAddPackageData(job, stored.data(), static_cast<uint32_t>(stored.size())), kLinkOk);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    std::vector<uint32_t> image;
    if (linkerWriteResult(job, &data, &size) == kLinkOk && data != nullptr) {
        image.resize((size + 3) / 4);
        std::memcpy(image.data(), data, size);
    }
    linkerReleaseJob(job);
    linkerRelease(linker);
    return image;
}

// Level 0 of output 0 of a linked image (32 x 32, 16-bit grey); empty when it did not render.
std::vector<uint16_t> renderLinked(std::vector<uint32_t> image) {
    installTexgenEvaluation();
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenSetCallback(instance, kTexgenCallbackAllocate,
                      reinterpret_cast<TexgenCallback>(&linkedRenderAllocate));
    texgenSetCallback(instance, kTexgenCallbackFree, reinterpret_cast<TexgenCallback>(&linkedRenderFree));
    std::vector<uint16_t> level;
    TexgenPackage* package = nullptr;
    if (!image.empty() &&
        texgenCreatePackage(&package, instance, image.data(), static_cast<uint32_t>(4 * image.size()),
                            nullptr) == kTexgenSuccess) {
        EXPECT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
        EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
        TexgenOutputData data{};
        if (texgenFetchOutput(package, 0, 0, 1, &data) == kTexgenSuccess && data.pixels != nullptr) {
            const auto* at = static_cast<const uint16_t*>(data.pixels);
            level.assign(at, at + 32 * 32);
            linkedRenderFree(data.pixels); // the fetch handed the chain over
        }
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    }
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    return level;
}

constexpr uint32_t kLinkedSize3232 = (5u << 8) | (5u << 12);
// Output format words: 16-bit grey, one level.
constexpr uint32_t kLinkedGreyOutput = 0x081;

// One graph of the given stored nodes (node word, data words); output 1 is the last node, 16-bit grey.
std::vector<uint8_t> linkedGraph(test::ProctexDocument& document,
                                 const std::vector<std::vector<uint32_t>>& nodes) {
    test::ProctexGraph graph;
    graph.outputIds = {1};
    graph.variants.resize(1);
    for (const std::vector<uint32_t>& node : nodes) {
        graph.variants[0].nodes.push_back(document.words(node));
    }
    graph.variants[0].outputs = {{kLinkedGreyOutput, static_cast<uint32_t>(nodes.size() - 1)}};
    graph.variants[0].defaultValues = document.words({0});
    return test::proctexPackage(document, {graph});
}

TEST(LinkedImageRenderTest, AGreyGradientMapInModeTwoReadsTheTensionOfEachKey) {
    constexpr float kGrey = 0.25f;
    test::ProctexDocument document;
    document.words({0xDEADBEEF});
    // Two keys of (position, value, tension): 0 to 65535 with the tension that stands for 256, linear.
    const uint32_t keys = document.raw({0, 0, 0, 0, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80});
    const std::vector<uint16_t> level = renderLinked(
        linkStored(linkedGraph(document, {{12u | kLinkedSize3232 | (1u << 24), linkedRenderBits(kGrey)},
                                          {0u | kLinkedSize3232 | (2u << 24), 0, 2u, keys}})));
    ASSERT_EQ(level.size(), 32u * 32u);
    // The grey's 15-bit value picks entry value >> 5 of 1024; the table holds 65535 t, the grey map halves
    // it into 15 bits and the output doubles it back.
    const uint32_t entry = static_cast<uint32_t>(std::lround(kGrey * 32767.0f)) >> 5;
    const int expected = 2 * static_cast<int>(std::lround(entry / 1023.0 * 65535.0) >> 1);
    for (size_t i = 0; i < level.size(); i += 37) {
        EXPECT_LE(std::abs(static_cast<int>(level[i]) - expected), 2) << i << ": " << level[i];
    }
}

// A 32 x 32 picture of 8-bit grey pixels with slopes in both directions.
std::vector<uint8_t> linkedPicture() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            pixels.push_back(static_cast<uint8_t>((x * 7 + y * y * 3 + (x * y) % 11) & 0xFF));
        }
    }
    return pixels;
}

// A gradient warp (stored opcode 14) of the picture by itself: the pair's mode 1 (node word bits 26-27)
// with its two floats, a clip rectangle (bit 28) and a constant intensity (bits 29-30).
std::vector<uint16_t> renderWarp(bool withPair, float intensity) {
    test::ProctexDocument document;
    document.words({0xDEADBEEF});
    const uint32_t picture = document.raw(linkedPicture());
    std::vector<uint32_t> warp{14u | kLinkedSize3232 | (withPair ? 1u << 26 : 0u) | (1u << 28) | (1u << 29),
                               0, 0};
    if (withPair) {
        warp.insert(warp.end(), {linkedRenderBits(0.5f), linkedRenderBits(0.5f)});
    }
    warp.insert(warp.end(), {2u | (3u << 16), 20u | (25u << 16), linkedRenderBits(intensity)});
    return renderLinked(
        linkStored(linkedGraph(document, {{32u | kLinkedSize3232 | (1u << 24), picture}, warp})));
}

TEST(LinkedImageRenderTest, AWarpsPairScalesItsAxesAndTheRectangleAndIntensityBehindItAreReadInOrder) {
    const std::vector<uint16_t> unwarped = renderWarp(false, 0.0f);
    const std::vector<uint16_t> halfIntensity = renderWarp(false, 0.3f);
    ASSERT_EQ(unwarped.size(), 32u * 32u);
    ASSERT_EQ(halfIntensity.size(), 32u * 32u);
    // The picture moves under the warp, so a misread intensity shows.
    ASSERT_NE(halfIntensity, unwarped);
    EXPECT_EQ(renderWarp(true, 0.6f), halfIntensity);
}

// The picture alone, or moved by half its width (stored opcode 4: the offset as two constant floats, word
// bits 25-27 = 1), with the node word's horizontal wrap bit (18) set or clear.
std::vector<uint16_t> renderShift(bool shifted, bool wrapX) {
    test::ProctexDocument document;
    document.words({0xDEADBEEF});
    const uint32_t picture = document.raw(linkedPicture());
    std::vector<std::vector<uint32_t>> nodes{{32u | kLinkedSize3232 | (1u << 24), picture}};
    if (shifted) {
        nodes.push_back({4u | kLinkedSize3232 | (wrapX ? 1u << 18 : 0u), 1u << 25, 0, linkedRenderBits(0.5f),
                         linkedRenderBits(0.0f)});
    }
    return renderLinked(linkStored(linkedGraph(document, nodes)));
}

TEST(LinkedImageRenderTest, TheNodeWordsWrapBitWrapsALinkedTransformAroundItsEdge) {
    const std::vector<uint16_t> picture = renderShift(false, false);
    ASSERT_EQ(picture.size(), 32u * 32u);
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapped" : "clamped");
        const std::vector<uint16_t> moved = renderShift(true, wrap);
        ASSERT_EQ(moved.size(), 32u * 32u);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int from = wrap ? (x + 16) % 32 : std::min(x + 16, 31);
                ASSERT_EQ(moved[32 * y + x], picture[32 * y + from]) << x << ", " << y;
            }
        }
    }
}

} // namespace
} // namespace vireo
