// Covers a package rendered from end to end through the real runtime, evaluators, kernels and output
// conversion, with the host's allocate and free callbacks: a uniform colour node whose outputs are RGBA
// with a full mip chain and BC1, fetched with texgenFetchOutput, against the test's model (every level the
// colour's bytes; every BC1 block decoding to the colour within its 5-6-5 steps); the 15-bit grey fill of a
// grey node; the same bytes on one worker and on four; every allocation freed when the package and the
// instance go; bit-equal outputs under tight kind-0 limits and none; an allocation failing at each call of
// a render (outputs then either as without it or not ready, never partly written); a transform's
// background colour (colour and grey forms) in its affine job's first word and its offsets given as
// signed 16-bit log2 values.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenNodeDecoders.h"
#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/BlendKernels.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

std::atomic<int64_t> g_endToEndOutstanding{0};
std::vector<uint32_t> g_endToEndReady;

void* endToEndAllocate(size_t size, size_t alignment) {
    ++g_endToEndOutstanding;
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void endToEndFree(void* block) {
    --g_endToEndOutstanding;
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

void endToEndReady(TexgenPackage*, uint32_t output, uint32_t) {
    g_endToEndReady.push_back(output);
}

constexpr uint8_t kColor[4] = {16, 32, 48, 64};

struct EndToEndRun {
    TexgenInstance* instance = nullptr;
    TexgenPackage* package = nullptr;
    test::ProctexTestBlob blob;

    explicit EndToEndRun(int32_t cores) {
        installTexgenEvaluation();
        texgenOverrideCoreCount(cores);
        EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
        texgenOverrideCoreCount(0);
        texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&endToEndAllocate));
        texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&endToEndFree));
        texgenSetCallback(instance, 2, reinterpret_cast<TexgenCallback>(&endToEndReady));
        test::ProctexTestPackage description;
        uint32_t packed = 0;
        std::memcpy(&packed, kColor, 4);
        // Kind 13 (colour) 64 x 32, packed colour mode 3; kind 12 (grey, a constant float 0.5).
        description.nodes.push_back({13, 0x65, 0, 3, {}, {packed}});
        description.nodes.push_back({12, 0x44, 0, 1, {}, {0x3F000000u}});
        description.outputs.push_back({1, 0x040, 0, 0}); // RGBA, full chain
        description.outputs.push_back({2, 0x013, 0, 0}); // BC1, 3 levels
        description.outputs.push_back({3, 0x081, 0, 1}); // 16-bit grey, 1 level
        blob = test::writeProctexPackage(description);
        EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    }
    ~EndToEndRun() {
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
        EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    }
};

// The test's BC1 palette: the two 5-6-5 endpoints widened to 8 bits, and the two colours between them
// (thirds when the first endpoint is the larger, else the midpoint and black).
void endToEndDecodeBc1Palette(const uint8_t* block, int palette[4][3]) {
    uint16_t endpoints[2] = {};
    std::memcpy(endpoints, block, 4);
    for (int e = 0; e < 2; ++e) {
        const int r = endpoints[e] >> 11;
        const int g = endpoints[e] >> 5 & 63;
        const int b = endpoints[e] & 31;
        palette[e][0] = r << 3 | r >> 2;
        palette[e][1] = g << 2 | g >> 4;
        palette[e][2] = b << 3 | b >> 2;
    }
    for (int c = 0; c < 3; ++c) {
        if (endpoints[0] > endpoints[1]) {
            palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
            palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
        } else {
            palette[2][c] = (palette[0][c] + palette[1][c]) / 2;
            palette[3][c] = 0;
        }
    }
}

// The chain's first bytes; the fetch handed the chain over, so it is freed here.
std::vector<uint8_t> endToEndChain(TexgenInstance* instance, const TexgenOutputData& data, size_t bytes) {
    const auto* at = static_cast<const uint8_t*>(data.pixels);
    std::vector<uint8_t> chain(at, at + bytes);
    texgenFree(instance, data.pixels);
    return chain;
}

TEST(EndToEndTest, AUniformColourRendersToRgbaMipsAndBc1ThatTheHostFetchesThreads) {
    g_endToEndReady.clear();
    const int64_t before = g_endToEndOutstanding;
    std::vector<uint8_t> firstChain;
    {
        EndToEndRun run(4);
        ASSERT_EQ(texgenQueueRender(run.package, 0, nullptr, 0, 5), kTexgenSuccess);
        ASSERT_EQ(texgenRun(run.package, 0), kTexgenSuccess);
        EXPECT_EQ(g_endToEndReady, (std::vector<uint32_t>{0, 1, 2}));
        TexgenOutputData data[3]{};
        ASSERT_EQ(texgenFetchOutput(run.package, 0, 0, 3, data), kTexgenSuccess);
        // RGBA: 64 x 32 down to 1 x 1 is 7 levels, every byte the colour's.
        EXPECT_EQ(data[0].width, 64);
        EXPECT_EQ(data[0].height, 32);
        EXPECT_EQ(data[0].mipCount, 7);
        size_t pixels = 0;
        for (uint32_t level = 0; level < 7; ++level) {
            pixels += size_t{(64u >> level) > 0 ? 64u >> level : 1} * ((32u >> level) > 0 ? 32u >> level : 1);
        }
        const std::vector<uint8_t> chain = endToEndChain(run.instance, data[0], pixels * 4);
        for (size_t i = 0; i < chain.size(); ++i) {
            ASSERT_EQ(chain[i], kColor[i % 4]) << i;
        }
        firstChain = chain;
        // BC1: 3 levels of 16 x 8, 8 x 4 and 4 x 2 blocks; every pixel decodes to the colour within one
        // step of 5-6-5.
        EXPECT_EQ(data[1].mipCount, 3);
        const size_t blocks = 16 * 8 + 8 * 4 + 4 * 2;
        const std::vector<uint8_t> bc1 = endToEndChain(run.instance, data[1], blocks * 8);
        for (size_t b = 0; b < blocks; ++b) {
            int palette[4][3] = {};
            endToEndDecodeBc1Palette(&bc1[8 * b], palette);
            uint32_t indices = 0;
            std::memcpy(&indices, &bc1[8 * b + 4], 4);
            for (uint32_t pixel = 0; pixel < 16; ++pixel) {
                const int* decoded = palette[indices >> (2 * pixel) & 3];
                ASSERT_NEAR(decoded[0], kColor[0], 8) << "block " << b;
                ASSERT_NEAR(decoded[1], kColor[1], 4) << "block " << b;
                ASSERT_NEAR(decoded[2], kColor[2], 8) << "block " << b;
            }
        }
        // Grey: 0.5 in 15 bits is 16384, exported to the full 16-bit range.
        const std::vector<uint8_t> grey = endToEndChain(run.instance, data[2], 16 * 16 * 2);
        for (size_t i = 0; i < 256; ++i) {
            uint16_t value = 0;
            std::memcpy(&value, &grey[2 * i], 2);
            ASSERT_EQ(value, 2 * 16384) << i;
        }
    }
    EXPECT_EQ(g_endToEndOutstanding, before);
    {
        EndToEndRun run(1);
        ASSERT_EQ(texgenQueueRender(run.package, 0, nullptr, 0, 5), kTexgenSuccess);
        ASSERT_EQ(texgenRun(run.package, 0), kTexgenSuccess);
        TexgenOutputData data{};
        ASSERT_EQ(texgenFetchOutput(run.package, 2, 1, 1, &data), kTexgenSuccess);
        EXPECT_EQ(endToEndChain(run.instance, data, firstChain.size()), firstChain);
    }
    EXPECT_EQ(g_endToEndOutstanding, before);
}

// Two uniform colours blended (copy, then add, opacity 1.0 from the stream) into an RGBA output: the
// foreground's colour (or the saturated sum) with the background's alpha, on every pixel.
TEST(EndToEndTest, TwoUniformColoursBlendIntoTheModelsPixels) {
    installTexgenEvaluation();
    TexgenInstance* instance = nullptr;
    ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&endToEndAllocate));
    texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&endToEndFree));
    const uint8_t background[4] = {100, 150, 200, 77};
    const uint8_t foreground[4] = {60, 90, 120, 255};
    for (uint32_t mode : {kBlendCopy, kBlendAdd}) {
        test::ProctexTestPackage description;
        uint32_t packed[2] = {};
        std::memcpy(&packed[0], background, 4);
        std::memcpy(&packed[1], foreground, 4);
        description.nodes.push_back({13, 0x55, 0, 3, {}, {packed[0]}});
        description.nodes.push_back({13, 0x55, 0, 3, {}, {packed[1]}});
        // Blend: opacity as a constant (byte 3 bits 6-7 = 1), the mode in bits 2-4.
        description.nodes.push_back(
            {1, 0x55, 0, static_cast<uint8_t>(1u << 6 | mode << 2), {0, 1}, {0x3F800000u}});
        description.outputs.push_back({1, 0x040, 0, 2});
        const test::ProctexTestBlob blob = test::writeProctexPackage(description);
        TexgenPackage* package = nullptr;
        ASSERT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
        ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
        ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
        TexgenOutputData data{};
        ASSERT_EQ(texgenFetchOutput(package, 0, 0, 1, &data), kTexgenSuccess);
        ASSERT_NE(data.pixels, nullptr);
        uint8_t expected[4] = {};
        for (int c = 0; c < 3; ++c) {
            const int sum = background[c] + foreground[c];
            expected[c] = static_cast<uint8_t>(mode == kBlendCopy ? foreground[c] : (sum > 255 ? 255 : sum));
        }
        expected[3] = background[3];
        const std::vector<uint8_t> level0 = endToEndChain(instance, data, 32 * 32 * 4);
        for (size_t i = 0; i < level0.size(); ++i) {
            ASSERT_EQ(level0[i], expected[i % 4]) << "mode " << mode << " byte " << i;
        }
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    }
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
}

// An 8-bit grey colour node (no kernel works on that format) blended at another size: the blend yields no
// result, the output is not ready, and no kernel reads past the grey image (as the doubling kernels did
// when they were given it).
TEST(EndToEndTest, ABlendOfAnEightBitGreyInputAtAnotherSizeYieldsNothing) {
    installTexgenEvaluation();
    TexgenInstance* instance = nullptr;
    ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    test::ProctexTestPackage description;
    description.nodes.push_back({12, 0x55, 2, 1, {}, {0x3F000000u}});
    description.nodes.push_back({13, 0x66, 0, 3, {}, {0xFF804020u}});
    description.nodes.push_back({1, 0x66, 0, static_cast<uint8_t>(1u << 6), {1, 0}, {0x3F800000u}});
    description.outputs.push_back({1, 0x040, 0, 2});
    description.outputs.push_back({2, 0x040, 0, 0});
    const test::ProctexTestBlob blob = test::writeProctexPackage(description);
    TexgenPackage* package = nullptr;
    ASSERT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    TexgenOutputData data{};
    EXPECT_EQ(texgenFetchOutput(package, 0, 0, 1, &data), kTexgenOutputNotReady);
    EXPECT_EQ(texgenFetchOutput(package, 0, 1, 1, &data), kTexgenOutputNotReady);
    EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
}

// A uniform colour, transformed (half scale in x, an offset) and blended over another colour by copy: the
// output is the transformed colour everywhere (a transform of a constant image stays that constant).
TEST(EndToEndTest, AUniformColourThroughATransformAndABlendGivesTheColour) {
    installTexgenEvaluation();
    TexgenInstance* instance = nullptr;
    ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    test::ProctexTestPackage description;
    const uint8_t colour[4] = {40, 80, 160, 255};
    uint32_t packed = 0;
    std::memcpy(&packed, colour, 4);
    description.nodes.push_back({13, 0x66, 0, 3, {}, {packed}});
    // Transform: log2 scales -1 (x) and 0 (y) in bytes 6 and 7, a constant offset (byte 4 bits 5-7 = 1),
    // filtering (byte 3 bit 1), wrapping both axes (byte 2 bits 5 and 7).
    test::ProctexTestNode transform{3, 0x66, 0xA0, kTransformFiltering, {0}, {0x3E800000u, 0}};
    description.nodes.push_back(transform);
    description.nodes.push_back({13, 0x66, 0, 3, {}, {0xFF000000u}});
    description.nodes.push_back(
        {1, 0x66, 0, static_cast<uint8_t>(1u << 6 | kBlendCopy << 2), {2, 1}, {0x3F800000u}});
    description.outputs.push_back({1, 0x040, 0, 3});
    test::ProctexTestBlob blob = test::writeProctexPackage(description);
    blob.put8(blob.nodeCodeOffsets[1] + 4, 1u << 5); // a constant offset
    blob.put8(blob.nodeCodeOffsets[1] + 6, 0xFF);    // log2 scale -1 in x
    TexgenPackage* package = nullptr;
    ASSERT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    TexgenOutputData data{};
    ASSERT_EQ(texgenFetchOutput(package, 0, 0, 1, &data), kTexgenSuccess);
    const std::vector<uint8_t> level0 = endToEndChain(instance, data, 64 * 64 * 4);
    for (size_t i = 0; i < level0.size(); ++i) {
        const uint8_t expected = i % 4 == 3 ? 255 : colour[i % 4];
        ASSERT_EQ(level0[i], expected) << i;
    }
    EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
}

std::vector<float> g_endToEndMatrix;
uint32_t g_endToEndHint = 0;
uint32_t g_endToEndBackground = 0;

void endToEndRecordAffine(TexgenKernelCall* call) {
    if ((call->phase & kPhaseSetup) != 0) {
        const auto* values = reinterpret_cast<const float*>(call->job->images[3]->pixels);
        g_endToEndMatrix.assign(values, values + 8);
        g_endToEndHint = call->job->hint;
        g_endToEndBackground = call->job->params[0];
    }
}

// The affine job of a transform: the matrix scaled to source and destination pixels, the offsets in source
// pixels with the half-pixel centre term, clamping where the node does not wrap, filtering only when a term
// is not integral; an identity transform at the input's size is the input itself.
TEST(EndToEndTest, ATransformQueuesTheAffineMatrixOfItsParameters) {
    installTexgenEvaluation();
    TexgenInstance* instance = nullptr;
    ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenInstallKernel(instance, kKernelSampleAffineColour, endToEndRecordAffine);
    test::ProctexTestPackage description;
    description.nodes.push_back({13, 0x55, 0, 3, {}, {0xFF102030u}});
    // Four constant matrix floats (byte 3 bits 2-4 = 1), constant offsets (byte 4 bits 5-7 = 1, patched
    // below), filtering, no wrap; 64 x 32 out.
    description.nodes.push_back({3,
                                 0x65,
                                 0,
                                 static_cast<uint8_t>(1u << 2 | kTransformFiltering),
                                 {0},
                                 {0x3F000000u, 0, 0, 0x40000000u, 0x3E800000u, 0}});
    description.nodes.push_back({3, 0x55, 0xA0, 0, {0}, {}}); // identity at the input's size
    description.outputs.push_back({1, 0x041, 0, 1});          // one level: no affine job of the output stage
    description.outputs.push_back({2, 0x041, 0, 2});
    test::ProctexTestBlob blob = test::writeProctexPackage(description);
    blob.put8(blob.nodeCodeOffsets[1] + 4, 1u << 5);
    TexgenPackage* package = nullptr;
    ASSERT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    g_endToEndMatrix.clear();
    const uint32_t first = 0;
    ASSERT_EQ(texgenQueueRender(package, 0, &first, 1, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    ASSERT_EQ(g_endToEndMatrix.size(), 8u);
    // m = (0.5, 0, 0, 2), offset (0.25, 0), destination 64 x 32: the y scale of 2 asks for one halving of
    // the 32 x 32 input first, so the source is 16 x 16.
    EXPECT_EQ(g_endToEndMatrix[0], 0.5f * 16.0f / 64.0f);
    EXPECT_EQ(g_endToEndMatrix[1], 0.0f);
    EXPECT_EQ(g_endToEndMatrix[3], 16.0f * (0.25f + 0.5f - 0.25f));
    EXPECT_EQ(g_endToEndMatrix[5], 2.0f * 16.0f / 32.0f);
    EXPECT_EQ(g_endToEndMatrix[7], 16.0f * (0.0f + 0.5f - 1.0f));
    EXPECT_EQ(g_endToEndHint, kTileClampX | kTileClampY | kAffineBilinear);
    g_endToEndMatrix.clear();
    const uint32_t second = 1;
    ASSERT_EQ(texgenQueueRender(package, 0, &second, 1, 2), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_TRUE(g_endToEndMatrix.empty()); // the identity queued no affine job
    TexgenOutputData data{};
    EXPECT_EQ(texgenFetchOutput(package, 0, 1, 1, &data), kTexgenSuccess);
    texgenFree(instance, data.pixels);
    EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
}

// A transform of a 32 x 32 input with the identity matrix (log2 scales 0), the offset form 4 (two signed
// 16-bit log2 values) and a background colour parameter of the given mode and words.
struct TransformBackgroundCase {
    const char* name;
    bool colour;
    int16_t log2OffsetX, log2OffsetY;
    uint32_t backgroundMode;
    std::vector<uint32_t> backgroundWords;
    std::array<float, 4> background; // what the words give, in the node's lanes
};

class TransformBackgroundTest : public testing::TestWithParam<TransformBackgroundCase> {};

TEST_P(TransformBackgroundTest, TheBackgroundAndTheLog2OffsetsReachTheAffineJob) {
    const TransformBackgroundCase& c = GetParam();
    installTexgenEvaluation();
    TexgenInstance* instance = nullptr;
    ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenInstallKernel(instance, c.colour ? kKernelSampleAffineColour : kKernelSampleAffineGrey,
                        endToEndRecordAffine);
    test::ProctexTestPackage description;
    if (c.colour) {
        description.nodes.push_back({13, 0x55, 0, 3, {}, {0xFF102030u}});
    } else {
        description.nodes.push_back({12, 0x55, 0, 1, {}, {0x3F000000u}});
    }
    std::vector<uint32_t> stream{static_cast<uint16_t>(c.log2OffsetX) |
                                 static_cast<uint32_t>(static_cast<uint16_t>(c.log2OffsetY)) << 16};
    stream.insert(stream.end(), c.backgroundWords.begin(), c.backgroundWords.end());
    description.nodes.push_back({static_cast<uint8_t>(c.colour ? 3 : 2),
                                 0x55,
                                 0,
                                 static_cast<uint8_t>(c.backgroundMode << 5),
                                 {0},
                                 stream,
                                 4u << 5});
    description.outputs.push_back({1, static_cast<uint16_t>(c.colour ? 0x041 : 0x081), 0, 1});
    test::ProctexTestBlob blob = test::writeProctexPackage(description);
    TexgenPackage* package = nullptr;
    ASSERT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    g_endToEndMatrix.clear();
    g_endToEndBackground = 0xDEADBEEF;
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    ASSERT_EQ(g_endToEndMatrix.size(), 8u);
    auto log2Value = [](int16_t n) { return n >= 0 ? std::ldexp(1.0f, n) : 1.0f / std::ldexp(1.0f, -n); };
    // The identity at 32 x 32: e = 32 (offset + 0.5 - 0.5).
    EXPECT_EQ(g_endToEndMatrix[3], 32.0f * log2Value(c.log2OffsetX));
    EXPECT_EQ(g_endToEndMatrix[7], 32.0f * log2Value(c.log2OffsetY));
    auto unit = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    uint32_t expected = 0;
    if (c.colour) {
        for (int k = 0; k < 4; ++k) {
            expected |= static_cast<uint32_t>(std::lround(unit(c.background[k]) * 255.0f)) << (8 * k);
        }
    } else {
        const uint32_t grey = static_cast<uint32_t>(std::lround(unit(c.background[0]) * 32767.0f));
        expected = grey | grey << 16;
    }
    EXPECT_EQ(g_endToEndBackground, expected);
    TexgenOutputData data{};
    if (texgenFetchOutput(package, 0, 0, 1, &data) == kTexgenSuccess) {
        texgenFree(instance, data.pixels);
    }
    EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
}

uint32_t endToEndBits(float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    return word;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransformBackgroundTest,
    testing::Values(TransformBackgroundCase{"ColourConstant",
                                            true,
                                            -1,
                                            -2,
                                            1,
                                            {endToEndBits(0.2f), endToEndBits(0.4f), endToEndBits(1.5f),
                                             endToEndBits(-1.0f)},
                                            {0.2f, 0.4f, 1.5f, -1.0f}},
                    TransformBackgroundCase{"ColourPacked",
                                            true,
                                            0,
                                            -3,
                                            3,
                                            {0x80FF4010u},
                                            {16.0f / 255.0f, 64.0f / 255.0f, 1.0f, 128.0f / 255.0f}},
                    TransformBackgroundCase{"ColourDefault", true, 1, -1, 0, {}, {0.0f, 0.0f, 0.0f, 0.0f}},
                    TransformBackgroundCase{
                        "GreyConstant", false, -2, 0, 1, {endToEndBits(0.75f)}, {0.75f, 0, 0, 0}},
                    TransformBackgroundCase{"GreyPackedHoldsNothing", false, -1, -1, 3, {}, {0.0f, 0, 0, 0}}),
    [](const testing::TestParamInfo<TransformBackgroundCase>& info) { return info.param.name; });

// A blend of two colours and a second output of one colour, with an optional kind-0 limit and a failing
// allocation; the fetched chains (empty when an output was not ready) and the finished tags.
struct EndToEndOutcome {
    std::vector<std::vector<uint8_t>> outputs;
    std::vector<uint32_t> tags;
};

std::vector<uint32_t> g_endToEndTags;

void endToEndDone(TexgenPackage*, uint32_t tag) {
    g_endToEndTags.push_back(tag);
}

std::atomic<int64_t> g_endToEndCalls{0};
std::atomic<int64_t> g_endToEndFailAt{0};

void* endToEndFailingAllocate(size_t size, size_t alignment) {
    if (++g_endToEndCalls == g_endToEndFailAt) {
        return nullptr;
    }
    return endToEndAllocate(size, alignment);
}

EndToEndOutcome endToEndBlendRender(uint32_t limit, int64_t failAt) {
    installTexgenEvaluation();
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&endToEndFailingAllocate));
    texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&endToEndFree));
    texgenSetCallback(instance, 4, reinterpret_cast<TexgenCallback>(&endToEndDone));
    test::ProctexTestPackage description;
    const uint8_t first[4] = {10, 20, 30, 255};
    const uint8_t second[4] = {200, 100, 50, 255};
    uint32_t packed[2] = {};
    std::memcpy(&packed[0], first, 4);
    std::memcpy(&packed[1], second, 4);
    description.nodes.push_back({13, 0x66, 0, 3, {}, {packed[0]}});
    description.nodes.push_back({13, 0x55, 0, 3, {}, {packed[1]}});
    description.nodes.push_back(
        {1, 0x66, 0, static_cast<uint8_t>(1u << 6 | kBlendAdd << 2), {0, 1}, {0x3F800000u}});
    description.nodes.push_back(
        {1, 0x66, 0, static_cast<uint8_t>(1u << 6 | kBlendMax << 2), {2, 0}, {0x3F000000u}});
    description.outputs.push_back({1, 0x040, 0, 2});
    description.outputs.push_back({2, 0x043, 0, 3});
    description.outputs.push_back({3, 0x010, 0, 1});
    const test::ProctexTestBlob blob = test::writeProctexPackage(description);
    TexgenSettings settings{};
    settings.memoryLimits[0] = limit;
    EndToEndOutcome outcome;
    g_endToEndTags.clear();
    g_endToEndCalls = 0;
    g_endToEndFailAt = failAt;
    TexgenPackage* package = nullptr;
    if (texgenCreatePackage(&package, instance, blob.data(), blob.size(), &settings) == kTexgenSuccess) {
        const uint32_t firstOutput = 0;
        texgenQueueRender(package, 0, &firstOutput, 1, 1);
        texgenQueueRender(package, 0, nullptr, 0, 2);
        texgenRun(package, 0);
        const size_t sizes[3] = {(64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1) * 4,
                                 (64 * 64 + 32 * 32 + 16 * 16) * 4,
                                 8 * 8 * 8 + 4 * 4 * 8 + 2 * 2 * 8 + 8 + 8 + 8};
        for (uint32_t output = 0; output < 3; ++output) {
            TexgenOutputData data{};
            if (texgenFetchOutput(package, 0, output, 1, &data) == kTexgenSuccess && data.pixels != nullptr) {
                outcome.outputs.push_back(endToEndChain(instance, data, sizes[output]));
            } else {
                outcome.outputs.emplace_back();
            }
        }
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
    }
    outcome.tags = g_endToEndTags;
    g_endToEndFailAt = 0;
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    return outcome;
}

TEST(EndToEndTest, OutputsAreBitEqualUnderATightKindZeroLimitAndNone) {
    const int64_t before = g_endToEndOutstanding;
    const EndToEndOutcome free = endToEndBlendRender(0, 0);
    ASSERT_EQ(free.outputs.size(), 3u);
    for (const std::vector<uint8_t>& output : free.outputs) {
        EXPECT_FALSE(output.empty());
    }
    EXPECT_EQ(free.tags, (std::vector<uint32_t>{1, 2}));
    for (uint32_t limit : {4096u, 20000u, 40000u}) {
        const EndToEndOutcome tight = endToEndBlendRender(limit, 0);
        EXPECT_EQ(tight.outputs, free.outputs) << limit;
        EXPECT_EQ(tight.tags, free.tags) << limit;
    }
    EXPECT_EQ(g_endToEndOutstanding, before);
}

TEST(EndToEndTest, AFailingAllocationAtAnyCallLeavesOutputsUnreadyYetEveryRequestFinishes) {
    const int64_t before = g_endToEndOutstanding;
    const EndToEndOutcome free = endToEndBlendRender(0, 0);
    const int64_t calls = g_endToEndCalls;
    ASSERT_LT(calls, 200); // every allocation of the render fails once below
    for (int64_t failAt = 1; failAt <= calls; ++failAt) {
        const EndToEndOutcome failed = endToEndBlendRender(0, failAt);
        EXPECT_EQ(g_endToEndOutstanding, before) << failAt;
        if (failed.tags.empty()) {
            continue; // the package or its first request could not be had
        }
        for (size_t output = 0; output < failed.outputs.size(); ++output) {
            // An output is either what it is without the failure, or not ready.
            EXPECT_TRUE(failed.outputs[output].empty() || failed.outputs[output] == free.outputs[output])
                << "fail at " << failAt << ", output " << output;
        }
    }
}

} // namespace
} // namespace vireo
