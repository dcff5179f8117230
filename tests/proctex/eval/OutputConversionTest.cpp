// Covers output conversion: a 256 x 64 result with a full chain has 9 levels down to 1 x 1, laid out one
// after the other, level 0 the result's pixels in rows (against the test's own untiling) and every level
// of a constant image that constant; a compressed 16 x 16 output of 3 levels takes 4 x 4, 2 x 2 and 1 x 1
// blocks; callback 8 sees each level's pitch and size, and its null for level 0 makes the runtime allocate
// the chain with alignment 128; host levels whose pitch the host widened get their rows at that pitch
// (level 0 the result, level 1 its 2 x 2 means, the bytes between rows untouched), and a host pitch
// narrower than a row leaves that level unwritten; the channel order byte; a null result converts to
// nothing.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenOutputConversion.h"
#include "proctex/kernels/CompressionKernels.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {
namespace {

struct BufferRequest {
    uint32_t level;
    uint32_t pitch;
    size_t bytes;
};

std::vector<BufferRequest> g_bufferRequests;
std::vector<size_t> g_allocationAlignments;

void* conversionNoBuffer(TexgenPackage*, uint32_t, uint32_t, uint32_t level, uint32_t* pitch, size_t bytes,
                         uint32_t) {
    g_bufferRequests.push_back({level, *pitch, bytes});
    return nullptr;
}

void* conversionAllocate(size_t size, size_t alignment) {
    g_allocationAlignments.push_back(alignment);
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, alignment < 16 ? 16 : alignment);
}

void conversionFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

class OutputConversionTest : public testing::Test {
protected:
    void SetUp() override {
        installTexgenEvaluation();
        ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
        texgenSetCallback(instance, 5, reinterpret_cast<TexgenCallback>(&conversionAllocate));
        texgenSetCallback(instance, 6, reinterpret_cast<TexgenCallback>(&conversionFree));
        test::ProctexTestPackage description;
        description.nodes.push_back({12, 0x44, 0, 0, {}, {}});
        blob = test::writeProctexPackage(description);
        ASSERT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
        g_bufferRequests.clear();
        g_allocationAlignments.clear();
    }
    void TearDown() override {
        texgenFree(instance, record.data.pixels);
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
        EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    }
    // A tiled colour image whose pixel (x, y) is the model's colour of it.
    TexgenImage* image(uint32_t log2Width, uint32_t log2Height, bool constant) {
        TexgenImage* made = texgenImageCreate(instance, log2Width, log2Height, kTexFormatRgba8);
        EXPECT_TRUE(texgenImageAllocatePixels(package, made));
        for (uint32_t y = 0; y < (1u << log2Height); ++y) {
            for (uint32_t x = 0; x < (1u << log2Width); ++x) {
                const uint32_t at = tiledPixelIndex(x, y, log2Width) * 4;
                for (uint32_t c = 0; c < 4; ++c) {
                    made->pixels[at + c] = constant ? static_cast<uint8_t>(10 * (c + 1)) : model(x, y, c);
                }
            }
        }
        return made;
    }
    static uint8_t model(uint32_t x, uint32_t y, uint32_t c) {
        return static_cast<uint8_t>(x * 3 + y * 7 + c * 50);
    }

    TexgenInstance* instance = nullptr;
    TexgenPackage* package = nullptr;
    test::ProctexTestBlob blob;
    TexgenOutputState record{};
};

TEST_F(OutputConversionTest, AFullChainOf256By64HasNineLevelsAndLevelZeroIsTheResultInRows) {
    TexgenImage* result = image(8, 6, false);
    ASSERT_EQ(texgenConvertOutput(package, result, &record, 0, 0x040, nullptr), 0);
    EXPECT_EQ(record.data.mipCount, 9);
    EXPECT_EQ(record.data.width, 256);
    EXPECT_EQ(record.data.height, 64);
    EXPECT_EQ(record.data.channelOrder, 228);
    ASSERT_NE(record.data.pixels, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record.data.pixels) % 128, 0u);
    const auto* pixels = static_cast<const uint8_t*>(record.data.pixels);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            for (uint32_t c = 0; c < 4; ++c) {
                ASSERT_EQ(pixels[(y * 256 + x) * 4 + c], model(x, y, c)) << x << ", " << y;
            }
        }
    }
    texgenImageRelease(package, result);
}

TEST_F(OutputConversionTest, EveryLevelOfAConstantImageIsThatConstantDownToOneByOne) {
    TexgenImage* result = image(8, 6, true);
    ASSERT_EQ(texgenConvertOutput(package, result, &record, 0, 0x040, nullptr), 0);
    const auto* at = static_cast<const uint8_t*>(record.data.pixels);
    uint32_t w = 256;
    uint32_t h = 64;
    for (uint32_t level = 0; level < 9; ++level) {
        for (uint32_t i = 0; i < w * h; ++i) {
            for (uint32_t c = 0; c < 4; ++c) {
                ASSERT_EQ(at[4 * i + c], 10 * (c + 1)) << "level " << level << " pixel " << i;
            }
        }
        at += 4ull * w * h;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    texgenImageRelease(package, result);
}

TEST_F(OutputConversionTest, ACompressedOutputOfThreeLevelsTakesFourTwoAndOneBlocksASide) {
    texgenSetCallback(instance, 8, reinterpret_cast<TexgenCallback>(&conversionNoBuffer));
    TexgenImage* result = image(4, 4, true);
    ASSERT_EQ(texgenConvertOutput(package, result, &record, 3, 0x013, nullptr), 0); // code 1: BC1, 3 levels
    ASSERT_EQ(g_bufferRequests.size(), 1u); // a null for level 0: the runtime allocates the chain
    EXPECT_EQ(g_bufferRequests[0].pitch, 4u * 8u);
    EXPECT_EQ(g_bufferRequests[0].bytes, 16u * 8u);
    ASSERT_NE(record.data.pixels, nullptr);
    ASSERT_FALSE(g_allocationAlignments.empty());
    EXPECT_EQ(record.data.mipCount, 3);
    EXPECT_EQ(record.data.channelOrder, 0);
    // The chain's allocation is the last one of callback 5 at alignment 128.
    bool sawChain = false;
    for (size_t alignment : g_allocationAlignments) {
        sawChain = sawChain || alignment == 128;
    }
    EXPECT_TRUE(sawChain);
    texgenImageRelease(package, result);
}

// Host memory for every level, the pitch changed by the test's amount; every byte starts as a sentinel.
constexpr uint8_t kHostSentinel = 0xEE;
int32_t g_pitchChange = 0;
std::vector<std::vector<uint8_t>> g_hostLevels;
std::vector<uint32_t> g_hostPitches;

void* conversionHostBuffer(TexgenPackage*, uint32_t, uint32_t, uint32_t level, uint32_t* pitch, size_t bytes,
                           uint32_t) {
    const uint32_t rows = static_cast<uint32_t>(bytes / *pitch);
    *pitch = static_cast<uint32_t>(static_cast<int32_t>(*pitch) + g_pitchChange);
    g_hostPitches.push_back(*pitch);
    g_hostLevels.emplace_back(static_cast<size_t>(*pitch) * rows + (g_pitchChange < 0 ? bytes : 0),
                              kHostSentinel);
    EXPECT_EQ(g_hostLevels.size(), level + 1);
    return g_hostLevels.back().data();
}

TEST_F(OutputConversionTest, AWiderHostPitchGetsEveryRowAtThatPitchAndLeavesTheGapsAlone) {
    g_pitchChange = 48;
    g_hostLevels.clear();
    g_hostPitches.clear();
    texgenSetCallback(instance, 8, reinterpret_cast<TexgenCallback>(&conversionHostBuffer));
    TexgenImage* result = image(6, 5, false); // 64 x 32, two levels
    ASSERT_EQ(texgenConvertOutput(package, result, &record, 0, 0x042, nullptr), 0);
    EXPECT_EQ(record.data.pixels, nullptr); // the host holds the levels
    ASSERT_EQ(g_hostLevels.size(), 2u);
    for (uint32_t level = 0; level < 2; ++level) {
        const uint32_t w = 64u >> level;
        const uint32_t h = 32u >> level;
        const uint32_t pitch = g_hostPitches[level];
        ASSERT_EQ(pitch, 4 * w + 48);
        const std::vector<uint8_t>& memory = g_hostLevels[level];
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                for (uint32_t c = 0; c < 4; ++c) {
                    const uint8_t got = memory[y * pitch + 4 * x + c];
                    if (level == 0) {
                        ASSERT_EQ(got, model(x, y, c)) << x << ", " << y;
                    } else {
                        const int mean = (model(2 * x, 2 * y, c) + model(2 * x + 1, 2 * y, c) +
                                          model(2 * x, 2 * y + 1, c) + model(2 * x + 1, 2 * y + 1, c) + 2) /
                                         4;
                        ASSERT_NEAR(got, mean, 1) << x << ", " << y;
                    }
                }
            }
            for (uint32_t gap = 4 * w; gap < pitch; ++gap) {
                ASSERT_EQ(memory[y * pitch + gap], kHostSentinel) << "row " << y << " byte " << gap;
            }
        }
    }
    texgenImageRelease(package, result);
    g_pitchChange = 0;
}

TEST_F(OutputConversionTest, AHostPitchNarrowerThanARowLeavesItsLevelUnwritten) {
    g_pitchChange = -4;
    g_hostLevels.clear();
    g_hostPitches.clear();
    texgenSetCallback(instance, 8, reinterpret_cast<TexgenCallback>(&conversionHostBuffer));
    TexgenImage* result = image(4, 4, false);
    ASSERT_EQ(texgenConvertOutput(package, result, &record, 0, 0x041, nullptr), 0);
    ASSERT_EQ(g_hostLevels.size(), 1u);
    for (uint8_t byte : g_hostLevels[0]) {
        ASSERT_EQ(byte, kHostSentinel);
    }
    texgenImageRelease(package, result);
    g_pitchChange = 0;
}

TEST(OutputConversionCodeTest, TheChannelOrderIsTheIdentityOnlyForLowNibblesZeroFourAndEight) {
    EXPECT_EQ(texgenOutputChannelOrder(0x04), 228);
    EXPECT_EQ(texgenOutputChannelOrder(0x18), 228);
    EXPECT_EQ(texgenOutputChannelOrder(0x20), 228);
    EXPECT_EQ(texgenOutputChannelOrder(0x0C), 0);
    EXPECT_EQ(texgenOutputChannelOrder(0x02), 0);
    EXPECT_TRUE(texgenOutputIsCompressed(0x01));
    EXPECT_FALSE(texgenOutputIsCompressed(0x1F)); // outside 1-28: the last row
    EXPECT_EQ(texgenOutputTriple(0x1F).format, kTexFormatHostRgba8);
    EXPECT_EQ(texgenOutputTriple(0x03).kernelId, kKernelCompressBc3);
}

TEST_F(OutputConversionTest, ANullResultConvertsToNothing) {
    EXPECT_EQ(texgenConvertOutput(package, nullptr, &record, 0, 0x040, nullptr), 1);
    EXPECT_EQ(record.data.pixels, nullptr);
}

} // namespace
} // namespace vireo
