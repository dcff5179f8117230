// Covers the kernel lookup by id: the variants that have a kernel in each family of this library (as the
// family tables list them), shared kernels of the single-axis upsamplers, and the empty kernel for every
// other variant and family; every kernel leaving its destination alone when its sources have no pixels, and
// running without a fault on a destination without pixels; the tile address masks refusing an image too
// large for 32-bit tiled words.

#include "proctex/kernels/KernelLookup.h"

#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/CompressionKernels.h"
#include "proctex/kernels/ResampleKernels.h"

#include "core/log/Assert.h"
#include "support/TexgenKernelImages.h"

#include <gtest/gtest.h>

#include <set>

namespace vireo {
namespace {

struct LookupFamily {
    uint32_t family;
    std::set<uint32_t> installed;
};

const LookupFamily kLookupFamilies[] = {
    {0x100, {5, 6, 9, 10}},
    {0x400, {1, 2, 4, 5}},
    {0x500, {0, 1, 2, 3, 10, 11, 12, 13}},
    {0x700, {0, 1, 2}},
    {0x800, {1, 2}},
    {0x900, {0}},
    {0xA00, {1, 2, 5, 6}},
    {0xD00, {0}},
    {0xE00, {0}},
    {0x1300, {1, 2}},
    {0x600, {1, 2, 5, 6, 8}},
    {0xB00, {1, 2, 5, 6, 9, 10, 13, 14, 17, 18, 21, 22, 25, 26, 30}},
    {0xF00, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 19, 20, 23, 24}},
    {0x1900, {1, 2, 4}},
    {0x200, {1, 2}},
    {0x1000, {1, 2}},
    {0x1100, {1, 2}},
    {0x1400, {1, 2}},
    {0x1800, {1, 2}},
};

TEST(KernelLookupTest, EachFamilyHasKernelsExactlyAtItsInstalledVariants) {
    for (const LookupFamily& f : kLookupFamilies) {
        std::set<TexgenKernel> distinct;
        for (uint32_t variant = 0; variant < 256; ++variant) {
            TexgenKernel kernel = lookupKernel(f.family + variant);
            bool installed = f.installed.count(variant) != 0;
            EXPECT_EQ(kernel != &texgenEmptyKernel, installed) << std::hex << f.family + variant;
            if (installed) {
                distinct.insert(kernel);
            }
        }
        // Only the single-axis upsamplers share one kernel between their two formats.
        size_t shared = f.family == 0xF00 ? 2 : 0;
        EXPECT_EQ(distinct.size(), f.installed.size() - shared) << std::hex << f.family;
    }
    EXPECT_EQ(lookupKernel(0x0F04), lookupKernel(0x0F05));
    EXPECT_EQ(lookupKernel(0x0F06), lookupKernel(0x0F07));
    EXPECT_EQ(lookupKernel(kKernelSampleAffineColour), &sampleAffineColour);
    EXPECT_EQ(lookupKernel(kKernelCompressBc3), &compressBlocksBc3);
    EXPECT_EQ(lookupKernel(kKernelCopyBlockGrey), &copyBlockGrey);
}

TEST(KernelLookupTest, OtherFamiliesAndVariantsGiveTheEmptyKernel) {
    for (uint32_t id : {0x100u, 0x504u, 0x509u, 0x50Eu, 0x1103u, 0x1A00u, 0x0F0Eu, 0x0F19u, 0x1905u}) {
        EXPECT_EQ(lookupKernel(id), &texgenEmptyKernel) << std::hex << id;
    }
}

TEST(KernelLookupTest, KernelsWithoutSourcePixelsOrDestinationPixelsWriteNothing) {
    for (const LookupFamily& f : kLookupFamilies) {
        for (uint32_t variant : f.installed) {
            uint32_t id = f.family + variant;
            SCOPED_TRACE(testing::Message() << std::hex << id);
            TexPixelFormat format =
                (f.family == 0xF00 ? (variant & 1) == 0 : variant % 4 == 1) && f.family != 0x500
                    ? kTexFormatGrey16
                    : kTexFormatRgba8;
            KernelTestImage destination(5, 5, format);
            std::memset(destination.data(), 0x5A, destination.bytes());
            for (bool blockWise : {true, false}) {
                // Every source is the empty image, as the runtime gives for an absent or failed input.
                KernelTestJob job(id, lookupKernel(id), &destination.image);
                job.job.params[1] = 0x7; // blend: every flag, a mask among them
                runKernelTestJob(&job.job, blockWise);
                for (size_t i = 0; i < destination.bytes(); ++i) {
                    ASSERT_EQ(destination.data()[i], 0x5A) << i;
                }
                KernelTestImage source(5, 5, format);
                TexgenImage noPixels = destination.image;
                noPixels.pixels = nullptr;
                KernelTestJob withoutDestination(id, lookupKernel(id), &noPixels, &source.image,
                                                 &source.image, &source.image);
                runKernelTestJob(&withoutDestination.job, blockWise);
            }
        }
    }
}

const char* g_lookupAssertReason = nullptr;

void lookupRecordAssert(const char*, const char* why, const char*, int) {
    g_lookupAssertReason = why;
}

TEST(KernelLookupTest, TileAddressMasksRefuseImagesPastTwoToTheTwentyFourPixels) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "asserts are compiled out";
    }
    AssertFailureHook previous = setAssertFailureHook(lookupRecordAssert);
    TileAddressMasks masks;
    buildTileAddressMasks(&masks, 12, 12, 0);
    EXPECT_EQ(g_lookupAssertReason, nullptr);
    buildTileAddressMasks(&masks, 13, 12, 0);
    EXPECT_NE(g_lookupAssertReason, nullptr);
    setAssertFailureHook(previous);
}

} // namespace
} // namespace vireo
