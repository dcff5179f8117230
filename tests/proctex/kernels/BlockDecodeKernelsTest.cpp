// Covers the block decompression kernels against a table written by block_decode_reference.py from the
// block decoding rules (endpoint expansion, interpolants, three- and four-colour palettes, BC2 nibbles, BC3
// six- and eight-level tables truncated toward zero, index bit order, two-channel halves): each block alone,
// and every block of a kind laid out in a compressed image so that the kernel's block order and tiled writes
// put each block's pixels at its place, for one call and for work items by block rows or columns; the kernel
// ids of the family reach these kernels.

#include "proctex/kernels/BlockDecodeKernels.h"

#include "BlockDecodeReferenceTable.h"
#include "proctex/kernels/KernelLookup.h"
#include "support/TexgenKernelImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

struct BlockDecodeKind {
    BlockReferenceKind kind;
    uint32_t kernelId;
    TexgenKernel kernel;
    void (*decodeBlock)(const uint8_t*, uint8_t*);
    TexPixelFormat format;
    size_t blockBytes;
};
const BlockDecodeKind kBlockDecodeKinds[] = {
    {BlockReferenceKind::kBc1, kKernelDecompressBc1, decompressBlocksBc1, decompressBlockBc1, kTexFormatBc1,
     8},
    {BlockReferenceKind::kBc2, kKernelDecompressBc2, decompressBlocksBc2, decompressBlockBc2, kTexFormatBc2,
     16},
    {BlockReferenceKind::kBc3, kKernelDecompressBc3, decompressBlocksBc3, decompressBlockBc3, kTexFormatBc3,
     16},
    {BlockReferenceKind::kTwoChannel, kKernelDecompressTwoChannel, decompressBlocksTwoChannel,
     decompressBlockTwoChannel, kTexFormatTwoChannel, 16},
};

const BlockDecodeKind& blockDecodeKind(BlockReferenceKind kind) {
    for (const BlockDecodeKind& k : kBlockDecodeKinds) {
        if (k.kind == kind) {
            return k;
        }
    }
    return kBlockDecodeKinds[0];
}

class BlockReferenceTest : public ::testing::TestWithParam<BlockReferenceCase> {};

TEST_P(BlockReferenceTest, OneBlockDecodesToTheReferencePixels) {
    const BlockReferenceCase& c = GetParam();
    uint8_t pixels[64];
    blockDecodeKind(c.kind).decodeBlock(c.block, pixels);
    for (uint32_t n = 0; n < 16; ++n) {
        for (uint32_t ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(pixels[n * 4 + ch], c.pixels[n][ch]) << c.name << ": pixel " << n << " channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BlockReferenceTest, ::testing::ValuesIn(kBlockReferenceCases));

// The cases of one kind, in table order.
std::vector<const BlockReferenceCase*> blockCasesOf(BlockReferenceKind kind) {
    std::vector<const BlockReferenceCase*> cases;
    for (const BlockReferenceCase& c : kBlockReferenceCases) {
        if (c.kind == kind) {
            cases.push_back(&c);
        }
    }
    return cases;
}

class BlockDecodeImageTest : public ::testing::TestWithParam<BlockDecodeKind> {};

// A 64 x 32 compressed image whose block (bx, by) is case (by * 16 + bx) mod count, decoded whole (-1) or by
// rows (1) or columns (0); every pixel must be its block's reference pixel.
void expectImageDecodes(const BlockDecodeKind& k, int split) {
    std::vector<const BlockReferenceCase*> cases = blockCasesOf(k.kind);
    ASSERT_FALSE(cases.empty());
    KernelTestImage source(6, 5, k.format), destination(6, 5, kTexFormatRgba8);
    uint32_t blocksPerRow = source.width() / 4;
    for (uint32_t by = 0; by < source.height() / 4; ++by) {
        for (uint32_t bx = 0; bx < blocksPerRow; ++bx) {
            const BlockReferenceCase* c = cases[(by * blocksPerRow + bx) % cases.size()];
            std::memcpy(source.data() + (by * blocksPerRow + bx) * k.blockBytes, c->block, k.blockBytes);
        }
    }
    KernelTestJob job(k.kernelId, lookupKernel(k.kernelId), &destination.image, &source.image);
    if (split < 0) {
        runKernelTestJob(&job.job, false);
    } else {
        runKernelTestJobInParts(&job.job, split != 0);
    }
    for (uint32_t y = 0; y < destination.height(); ++y) {
        for (uint32_t x = 0; x < destination.width(); ++x) {
            const BlockReferenceCase* c = cases[((y / 4) * blocksPerRow + x / 4) % cases.size()];
            const uint8_t* expected = c->pixels[(y % 4) * 4 + x % 4];
            const uint8_t* got = destination.rgba(x, y);
            ASSERT_EQ(0, std::memcmp(got, expected, 4))
                << c->name << " at (" << x << ", " << y << ") split " << split;
        }
    }
}

TEST_P(BlockDecodeImageTest, EveryBlockLandsAtItsPlaceInTheTiledImage) {
    expectImageDecodes(GetParam(), -1);
}

TEST_P(BlockDecodeImageTest, WorkItemsByRowsOrColumnsDecodeTheSamePixels) {
    expectImageDecodes(GetParam(), 1);
    expectImageDecodes(GetParam(), 0);
}

TEST_P(BlockDecodeImageTest, TheFamilyLooksUpTheKernel) {
    EXPECT_EQ(lookupKernel(GetParam().kernelId), GetParam().kernel);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockDecodeImageTest, ::testing::ValuesIn(kBlockDecodeKinds));

TEST(BlockDecodeKernels, ASourceOfAnotherSizeLeavesTheDestinationAlone) {
    KernelTestImage source(5, 4, kTexFormatBc1), destination(4, 4, kTexFormatRgba8);
    std::memset(source.data(), 0xFF, source.bytes());
    KernelTestJob job(kKernelDecompressBc1, decompressBlocksBc1, &destination.image, &source.image);
    runKernelTestJob(&job.job, false);
    for (size_t i = 0; i < destination.bytes(); ++i) {
        ASSERT_EQ(destination.data()[i], 0);
    }
}

} // namespace
} // namespace vireo
