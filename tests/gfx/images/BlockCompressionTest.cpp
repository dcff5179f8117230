// DXT compression: edge blocks padded from their valid pixels, and DXT1 and DXT5 compression followed by
// decoding staying within a stated error of a smooth source (at most 24 in any channel, 4 on average).

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/images/BlockCompression.h"
#include "gfx/images/BlockDecoding.h"

namespace vireo {
namespace {

TEST(BlockCompressionTest, EdgeBlocksRepeatTheirValidColumnsAndRows) {
    // 5 x 3: the second block has one valid column and three valid rows.
    std::vector<uint8_t> image(5 * 3 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i);
    uint8_t block[64];
    gatherDxtSourceBlock(5, 3, image.data(), 4, 0, block);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(block[i * 16 + j * 4 + c], image[size_t(((i % 3) * 5 + 4) * 4 + c)])
                    << i << "," << j;
    // Three valid columns: column 3 repeats column 1.
    std::vector<uint8_t> three(3 * 4 * 4);
    for (size_t i = 0; i < three.size(); ++i)
        three[i] = uint8_t(i * 3);
    gatherDxtSourceBlock(3, 4, three.data(), 0, 0, block);
    EXPECT_EQ(block[12], three[4]);
    std::vector<uint8_t> out(2 * 8, 0xCD);
    compressDxtImage(5, 3, image.data(), out.data(), false, false);
    EXPECT_NE(out[8] + out[9] + out[10] + out[11], 4 * 0xCD); // two blocks written
}

struct CompressionCase {
    bool withAlpha;
    int maxError;
};

class DxtRoundTripTest : public ::testing::TestWithParam<CompressionCase> {};

TEST_P(DxtRoundTripTest, CompressedThenDecodedStaysNearTheSource) {
    const bool withAlpha = GetParam().withAlpha;
    const int32_t w = 32, h = 24;
    std::vector<uint8_t> image(size_t(w * h * 4));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.data() + (y * w + x) * 4;
            p[0] = uint8_t(x * 8);
            p[1] = uint8_t(y * 10);
            p[2] = uint8_t(128 + x * 2 - y * 2);
            p[3] = withAlpha ? uint8_t(255 - y * 10) : 255;
        }
    const TextureFormat format = withAlpha ? kTextureFormatDxt5 : kTextureFormatDxt1;
    std::vector<uint8_t> blocks(computeImageStorageSize(w, h, format));
    compressDxtImage(w, h, image.data(), blocks.data(), withAlpha, false);
    std::vector<uint8_t> decoded(image.size());
    ASSERT_TRUE(decompressDxtImage(format, w, h, blocks.data(), w, h, decoded.data()));
    int worst = 0;
    long total = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        const int error = std::abs(int(image[i]) - int(decoded[i]));
        worst = std::max(worst, error);
        total += error;
    }
    EXPECT_LE(worst, GetParam().maxError);
    EXPECT_LE(double(total) / double(image.size()), 4.0); // mean error per channel
}

INSTANTIATE_TEST_SUITE_P(Formats, DxtRoundTripTest,
                         ::testing::Values(CompressionCase{false, 24}, CompressionCase{true, 24}));

} // namespace
} // namespace vireo
