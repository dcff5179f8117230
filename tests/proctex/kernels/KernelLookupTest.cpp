// Covers the kernel lookup by id: the variants that have a kernel in each family of this library (as the
// family tables list them), shared kernels of the single-axis upsamplers, and the empty kernel for every
// other variant and family.

#include "proctex/kernels/KernelLookup.h"

#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/CompressionKernels.h"
#include "proctex/kernels/ResampleKernels.h"

#include <gtest/gtest.h>

#include <set>

namespace vireo {
namespace {

struct LookupFamily {
    uint32_t family;
    std::set<uint32_t> installed;
};

const LookupFamily kLookupFamilies[] = {
    {0x500, {0, 1, 2, 3}},
    {0x600, {1, 2, 5, 6, 8}},
    {0xB00, {1, 2, 5, 6, 9, 10, 13, 14, 17, 18, 21, 22, 25, 26, 30}},
    {0xF00, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 19, 20, 23, 24}},
    {0x1900, {1, 2, 4}},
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

TEST(KernelLookupTest, OtherFamiliesAndDecompressionVariantsGiveTheEmptyKernel) {
    for (uint32_t id : {0x100u, 0x50Au, 0x50Du, 0x700u, 0x1100u, 0x1A00u, 0x0F0Eu, 0x0F19u, 0x1905u}) {
        EXPECT_EQ(lookupKernel(id), &texgenEmptyKernel) << std::hex << id;
    }
}

} // namespace
} // namespace vireo
