// Covers the grayscale, channel merge, HSL, levels, normal map, sharpen, directional blur and gradient map
// nodes rendered from end to end with the real kernels over a uniform colour and a uniform grey: each
// renders on one worker and on four to the same bytes, and its level 0 holds what the test computes from the
// node's formula for uniform inputs (the weighted grey, the selected channels, unchanged alpha under HSL and
// levels, a normal pointing straight up, a constant sharpened to itself, a constant blurred along a slant to
// itself, the gradient's table entry of the grey); the colour form of grayscale spreads its weighted grey
// over the colour channels, the grey forms of channel merge and the normal map take their colour in equal
// thirds.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenPackage.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vireo {
namespace {

void* filterNodeAllocate(size_t size, size_t alignment) {
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void filterNodeFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

uint32_t filterNodeBits(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

constexpr uint8_t kFilterColour[4] = {32, 64, 128, 192};
constexpr float kFilterGrey = 0.25f;

// Node 0 the colour (32 x 32), node 1 the grey (32 x 32), node 2 the node under test with the one output
// (colour for odd kinds, 16-bit grey for even ones); returns level 0 (empty when it is not ready).
std::vector<uint8_t> filterNodeRender(const test::ProctexTestNode& node, int32_t cores,
                                      const std::function<void(test::ProctexTestBlob&)>& patch) {
    installTexgenEvaluation();
    texgenOverrideCoreCount(cores);
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenOverrideCoreCount(0);
    texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&filterNodeAllocate));
    texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&filterNodeFree));
    test::ProctexTestPackage description;
    uint32_t packed = 0;
    std::memcpy(&packed, kFilterColour, 4);
    description.nodes.push_back({13, 0x55, 0, 3, {}, {packed}});
    description.nodes.push_back({12, 0x55, 0, 1, {}, {filterNodeBits(kFilterGrey)}});
    description.nodes.push_back(node);
    const bool colour = (node.kind & 1) != 0;
    description.outputs.push_back({1, static_cast<uint16_t>(colour ? 0x041 : 0x081), 0, 2});
    test::ProctexTestBlob blob = test::writeProctexPackage(description);
    if (patch) {
        patch(blob);
    }
    TexgenPackage* package = nullptr;
    EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    EXPECT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
    TexgenOutputData data{};
    std::vector<uint8_t> level;
    if (texgenFetchOutput(package, 0, 0, 1, &data) == kTexgenSuccess && data.pixels != nullptr) {
        const auto* at = static_cast<const uint8_t*>(data.pixels);
        level.assign(at, at + 32 * 32 * (colour ? 4 : 2));
        texgenFree(package->instance, data.pixels); // the fetch handed the chain over
    }
    EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    return level;
}

// The grey node's 15-bit value, and one pixel of a level.
int32_t filterGrey15() {
    return static_cast<int32_t>(std::lround(kFilterGrey * 32767.0f));
}

// A grey output's 16-bit value, and the 16-bit grey of a colour weighed in equal thirds of 32768 (each
// channel widened to 16 bits, times its weight, the top 16 bits; the 15-bit sum doubled by the output).
int32_t filterGreyOfThirds(const uint8_t* p) {
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

int32_t filterThirds(const int32_t* rgb) {
    const uint32_t weights[3] = {10923, 10923, 10922};
    int32_t g = 0;
    for (int c = 0; c < 3; ++c) {
        g += static_cast<int32_t>((static_cast<uint32_t>(rgb[c]) * 257u * weights[c]) >> 16);
    }
    return 2 * g;
}

struct FilterNodeCase {
    std::string name;
    test::ProctexTestNode node;
    // Checks one pixel of level 0 (four bytes, or a 16-bit grey value in the first two).
    std::function<void(const uint8_t*)> check;
    std::function<void(test::ProctexTestBlob&)> patch = nullptr;
};

// A gradient map node's words: the key count, then the keys, whose blob offset the patch writes at +12.
std::vector<uint32_t> gradientWords(uint32_t count, const std::vector<uint16_t>& halves) {
    std::vector<uint32_t> words = {count, 0};
    for (size_t i = 0; i < halves.size(); i += 2) {
        words.push_back(halves[i] | uint32_t(i + 1 < halves.size() ? halves[i + 1] : 0) << 16);
    }
    return words;
}

void gradientPatch(test::ProctexTestBlob& blob) {
    const uint32_t code = blob.nodeCodeOffsets[2];
    blob.put32(code + 12, code + 16);
}

// The smoothstep of a gradient map's mode 0 at table entry e of 1024.
double gradientSmoothstep(uint32_t e) {
    const double t = e / 1023.0;
    return t * t * (3.0 - 2.0 * t);
}

void expectNear(int got, int want, int tolerance, const char* what) {
    EXPECT_LE(std::abs(got - want), tolerance) << what << ": " << got << ", expected " << want;
}

std::vector<FilterNodeCase> filterNodeCases() {
    const auto b = filterNodeBits;
    std::vector<FilterNodeCase> cases;
    // Weights 0.25, 0.5, 1 and 0 of the colour; the grey output spans the full 16-bit range.
    cases.push_back({"Grayscale",
                     {4, 0x55, 0, 0x50, {0}, {b(0.25f), b(0.5f), b(1.0f), b(0.0f), b(0.0f)}},
                     [](const uint8_t* p) {
                         const uint32_t weights[4] = {8192, 16384, 32767, 0};
                         int32_t g = 0;
                         for (int c = 0; c < 4; ++c) {
                             g += static_cast<int32_t>((kFilterColour[c] * 257u * weights[c]) >> 16);
                         }
                         uint16_t value;
                         std::memcpy(&value, p, 2);
                         expectNear(value, 2 * g, 2, "grey");
                     }});
    // The colour form: the same weighted grey in red, green and blue (its top 8 of 15 bits), alpha opaque.
    cases.push_back({"GrayscaleIntoColour",
                     {5, 0x55, 0, 0x50, {0}, {b(0.25f), b(0.5f), b(1.0f), b(0.0f), b(0.0f)}},
                     [](const uint8_t* p) {
                         const uint32_t weights[4] = {8192, 16384, 32767, 0};
                         int32_t g = 0;
                         for (int c = 0; c < 4; ++c) {
                             g += static_cast<int32_t>((kFilterColour[c] * 257u * weights[c]) >> 16);
                         }
                         for (int c = 0; c < 3; ++c) {
                             expectNear(p[c], g >> 7, 1, "channel");
                         }
                         EXPECT_EQ(p[3], 255);
                     }});
    // Selectors 0, 5, 2, 7 (code bytes 4-7): red and blue of the colour, green and alpha of the grey (its
    // value >> 7).
    cases.push_back({"ChannelMerge", {7, 0x55, 0, 0, {0, 1}, {}, 0x07020500u}, [](const uint8_t* p) {
                         EXPECT_EQ(p[0], kFilterColour[0]);
                         expectNear(p[1], filterGrey15() >> 7, 1, "green");
                         EXPECT_EQ(p[2], kFilterColour[2]);
                         expectNear(p[3], filterGrey15() >> 7, 1, "alpha");
                     }});
    // The grey form of the same merge: (red, grey, blue) of the merged colour in thirds of 32768.
    cases.push_back({"ChannelMergeIntoGrey", {6, 0x55, 0, 0, {0, 1}, {}, 0x07020500u}, [](const uint8_t* p) {
                         const int32_t merged[3] = {kFilterColour[0], filterGrey15() >> 7, kFilterColour[2]};
                         expectNear(filterGreyOfThirds(p), filterThirds(merged), 3, "grey");
                     }});
    cases.push_back({"Hsl", {29, 0x55, 0, 0x2A, {0}, {b(0.75f), b(1.0f), b(0.25f)}}, [](const uint8_t* p) {
                         EXPECT_EQ(p[3], kFilterColour[3]);
                         EXPECT_NE(std::memcmp(p, kFilterColour, 3), 0);
                     }});
    // Levels with input 0.25..0.75 and a bent midtone: a stretched, bent colour, alpha through its own curve.
    {
        std::vector<uint32_t> words;
        const float vectors[5] = {0.25f, 0.75f, 0.7f, 0.0f, 1.0f};
        for (float v : vectors) {
            for (int c = 0; c < 4; ++c) {
                words.push_back(b(v));
            }
        }
        cases.push_back({"LevelsColour", {31, 0x55, 0, 0x2A, {0}, words}, [](const uint8_t* p) {
                             EXPECT_LT(p[0], kFilterColour[0]); // below the input's low end: 0
                             EXPECT_EQ(p[0], 0);
                             EXPECT_GT(p[3], kFilterColour[3]); // above the high end: 255
                             EXPECT_EQ(p[3], 255);
                         }});
    }
    cases.push_back({"NormalMap",
                     {35, 0x55, 0x20, (1u << 4) | (1u << 2) | 1u, {1}, {b(0.5f), b(1.0f), b(2.0f)}},
                     [](const uint8_t* p) {
                         EXPECT_EQ(p[0], 127);
                         EXPECT_EQ(p[1], 127);
                         EXPECT_EQ(p[2], 255);
                         expectNear(p[3], filterGrey15() >> 7, 1, "alpha");
                     }});
    // The grey form of a flat normal map: (127, 127, 255) in thirds of 32768.
    cases.push_back({"NormalMapIntoGrey",
                     {34, 0x55, 0x20, (1u << 4) | (1u << 2) | 1u, {1}, {b(0.5f), b(1.0f), b(2.0f)}},
                     [](const uint8_t* p) {
                         const int32_t normal[3] = {127, 127, 255};
                         expectNear(filterGreyOfThirds(p), filterThirds(normal), 3, "grey");
                     }});
    cases.push_back({"Sharpen",
                     {27, 0x55, 0, (1u << 5) | (1u << 1), {0}, {b(0.5f), b(0.25f), b(0.75f)}},
                     [](const uint8_t* p) { EXPECT_EQ(std::memcmp(p, kFilterColour, 4), 0); }});
    // Gradient maps of the grey (its value >> 5 picks the entry): black to orange in mode 0, and 0 to
    // 65535 in grey with the linear tension, which the grey map halves into 15 bits.
    constexpr uint32_t kOrange = 0xFF2080FFu;
    cases.push_back(
        {"GradientMapColour",
         {37, 0x55, 0, 0, {1}, gradientWords(2, {0, 0, 0, 65535, kOrange & 0xFFFF, kOrange >> 16})},
         [](const uint8_t* p) {
             const double w = gradientSmoothstep(uint32_t(filterGrey15()) >> 5);
             for (int c = 0; c < 4; ++c) {
                 expectNear(p[c], int(std::lround(((kOrange >> (8 * c)) & 0xFF) * w)), 1, "channel");
             }
         },
         gradientPatch});
    cases.push_back({"GradientMapGrey",
                     {36, 0x55, 0, 1u << 5, {1}, gradientWords(2, {0, 0, 0, 65535, 65535, 0x8000})},
                     [](const uint8_t* p) {
                         const uint32_t entry = uint32_t(filterGrey15()) >> 5;
                         uint16_t value;
                         std::memcpy(&value, p, 2);
                         expectNear(value, 2 * int(std::lround(entry / 1023.0 * 65535.0) >> 1), 2, "grey");
                     },
                     gradientPatch});
    const float angle = static_cast<float>(std::atan2(2.0, 1.0) / (2.0 * 3.14159265358979323846));
    for (uint8_t byte2 : {uint8_t(0x21), uint8_t(0x01)}) {
        cases.push_back(
            {byte2 == 0x21 ? "DirectionalBlurWrapped" : "DirectionalBlurClamped",
             {23, 0x55, byte2, (1u << 4) | (1u << 2), {0}, {b(1.0f), b(1.0f), b(1024.0f), b(angle)}},
             [](const uint8_t* p) {
                 for (int c = 0; c < 4; ++c) {
                     expectNear(p[c], kFilterColour[c], 2, "channel");
                 }
             }});
    }
    return cases;
}

TEST(FilterNodeRenderTest, EachNodeRendersItsFormulaAndTheSameBytesOnOneWorkerAndOnFourThreads) {
    for (const FilterNodeCase& c : filterNodeCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> alone = filterNodeRender(c.node, 1, c.patch);
        ASSERT_FALSE(alone.empty());
        EXPECT_EQ(filterNodeRender(c.node, 4, c.patch), alone);
        const size_t pixel = (c.node.kind & 1) != 0 ? 4 : 2;
        for (size_t at = 0; at < alone.size(); at += 97 * pixel) {
            c.check(alone.data() + at);
        }
    }
}

} // namespace
} // namespace vireo
