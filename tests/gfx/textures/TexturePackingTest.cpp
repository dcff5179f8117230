// Texture atlas packing into a texture: rectangles that lie inside the atlas without overlapping,
// with each texture's texels copied under its rectangle; repeated and null inputs; sides past the maximum
// halved; sources without mips filtered into every level of a mipmapped atlas; DXT textures copied block by
// block at multiples of 4 (DXT1 widened in a DXT5 atlas); and a list that cannot fit failing with the
// rectangles untouched.
#include "gfx/textures/TextureAtlasPacking.h"

#include "gfx/textures/Texture2D.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Every texel of texture k different: (k, x, y) in the colour channels, opaque.
uint8_t packingTexel(int32_t k, int32_t x, int32_t y, int32_t channel) {
    // Red names the texture, green the column and blue the row: texel (3, 4) of texture 2 is (87,
    // 10, 22, 255). A misplaced texel thus shows where it came from.
    const uint8_t rgba[4] = {static_cast<uint8_t>(40 * k + 7), static_cast<uint8_t>(x * 3 + 1),
                             static_cast<uint8_t>(y * 5 + 2), 255};
    return rgba[channel];
}

// Makes texture k with a single level and rows packed without padding, which the index (y * width
// + x) * 4 relies on. packingTexel gives the expected bytes again when the atlas is checked.
Texture2D* packingTexture(int32_t k, int32_t width, int32_t height) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_TRUE(texture->initTexture(width, height, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                texture->pixelData[(y * width + x) * 4 + c] = packingTexel(k, x, y, c);
            }
        }
    }
    return texture;
}

// A DXT texture whose block i holds the bytes seed + i.
Texture2D* packingBlockTexture(TextureFormat format, int32_t side, uint8_t seed) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_TRUE(texture->initTexture(side, side, format, 0, 1, nullptr));
    // A 4 x 4 block takes 8 bytes in DXT1 and 16 in DXT5. side has to be a multiple of 4 for the
    // block count to come out right: 8 gives 2 * 2 = 4 blocks.
    const int32_t blockBytes = format == kTextureFormatDxt1 ? 8 : 16;
    const int32_t blocks = (side / 4) * (side / 4);
    for (int32_t i = 0; i < blocks; ++i) {
        // Equal bytes throughout a block make a copied block easy to tell: seed 10 and side 8 give
        // blocks of 10, 11, 12 and 13.
        std::memset(texture->pixelData + i * blockBytes, seed + i, static_cast<size_t>(blockBytes));
    }
    return texture;
}

// The atlas's A8R8G8B8 texel at (x, y) as R, G, B, A.
void packingAtlasTexel(const Texture2D& atlas, int32_t x, int32_t y, uint8_t out[4]) {
    // Reads level 0 of the first image and puts alpha last again to match packingTexel. The caller
    // has to check the atlas format first, as another byte order would give wrong channels.
    const uint8_t* p = atlas.pixelData + (y * atlas.width + x) * 4;
    out[0] = p[1];
    out[1] = p[2];
    out[2] = p[3];
    out[3] = p[0];
}

// A rectangle in whole texels, where the packer's Rect holds fractions of the atlas.
struct PixelBox {
    int32_t x, y, width, height;
};

// Multiplies the packer's fractions by the atlas size. lround is used instead of a plain cast
// because a product that comes out a hair below 13 would be cut to 12.
PixelBox packingPixels(const Rect& r, const Texture2D& atlas) {
    return PixelBox{static_cast<int32_t>(std::lround(r.x * atlas.width)),
                    static_cast<int32_t>(std::lround(r.y * atlas.height)),
                    static_cast<int32_t>(std::lround(r.width * atlas.width)),
                    static_cast<int32_t>(std::lround(r.height * atlas.height))};
}

} // namespace

using TexturePackingTest = TextureTestWorld;

TEST_F(TexturePackingTest, OneTextureFillsAnAtlasOfItsOwnSize) {
    Texture2D* texture = packingTexture(0, 64, 64);
    Texture2D* atlas = createRuntimeTexture2D(kMemLabelTexture);
    Rect rect{};
    // 2048 is an upper bound for the atlas side, not its size: a single 64 x 64 texture gives a 64
    // x 64 atlas.
    ASSERT_TRUE(packTextures(*atlas, 2048, 1, &texture, &rect, 0, false, false));
    EXPECT_EQ(atlas->width, 64);
    EXPECT_EQ(atlas->height, 64);
    EXPECT_EQ(rect.x, 0.0f);
    EXPECT_EQ(rect.y, 0.0f);
    EXPECT_EQ(rect.width, 1.0f);
    EXPECT_EQ(rect.height, 1.0f);
}

TEST_F(TexturePackingTest, PackedTexturesDoNotOverlapAndTheirTexelsLieUnderTheirRectangles) {
    // Puts the device limit above the 64 passed to packTextures, so 64 is the bound that counts.
    getGraphicsCaps().maxTextureSize = 2048;
    // Wide, tall and square shapes, and with 13 x 7 one that is no multiple of 4. Together they
    // cover 1147 of the 4096 texels of a 64 x 64 atlas, and the checks below expect them at full
    // size.
    const int32_t sides[][2] = {{32, 16}, {16, 16}, {8, 24}, {20, 4}, {4, 4}, {13, 7}};
    std::vector<Texture2D*> textures;
    for (int32_t k = 0; k < 6; ++k) {
        textures.push_back(packingTexture(k, sides[k][0], sides[k][1]));
    }
    Texture2D* atlas = createRuntimeTexture2D(kMemLabelTexture);
    std::vector<Rect> rects(textures.size());
    ASSERT_TRUE(packTextures(*atlas, 64, 6, textures.data(), rects.data(), 1, false, false));
    ASSERT_EQ(atlas->format, kTextureFormatA8R8G8B8);
    std::vector<PixelBox> boxes;
    for (size_t k = 0; k < textures.size(); ++k) {
        const PixelBox box = packingPixels(rects[k], *atlas);
        EXPECT_EQ(box.width, sides[k][0]) << k;
        EXPECT_EQ(box.height, sides[k][1]) << k;
        // ASSERT, because the texel loop below would read outside pixelData if the box left the
        // atlas.
        ASSERT_GE(box.x, 0);
        ASSERT_GE(box.y, 0);
        ASSERT_LE(box.x + box.width, atlas->width);
        ASSERT_LE(box.y + box.height, atlas->height);
        for (const PixelBox& other : boxes) {
            // Two boxes are apart when one ends at or before the start of the other along x or
            // along y; touching edges are allowed. Since boxes holds the earlier ones, each pair
            // is compared once.
            const bool apart = box.x + box.width <= other.x || other.x + other.width <= box.x ||
                               box.y + box.height <= other.y || other.y + other.height <= box.y;
            EXPECT_TRUE(apart) << k;
        }
        boxes.push_back(box);
        for (int32_t y = 0; y < box.height; ++y) {
            for (int32_t x = 0; x < box.width; ++x) {
                uint8_t got[4];
                packingAtlasTexel(*atlas, box.x + x, box.y + y, got);
                for (int32_t c = 0; c < 4; ++c) {
                    ASSERT_EQ(got[c], packingTexel(static_cast<int32_t>(k), x, y, c))
                        << "texture " << k << " texel " << x << ", " << y;
                }
            }
        }
    }
}

// Two sources of one colour each and no mips of their own: the atlas has mips, and under each rectangle,
// halved level by level while it still covers a texel of its own, every level holds that texture's colour
// (none is left cleared).
TEST_F(TexturePackingTest, SourcesWithoutMipsFillEveryLevelOfAMipmappedAtlas) {
    getGraphicsCaps().maxTextureSize = 2048;
    // The second colour has alpha 128, so the filtering of alpha is checked too.
    const uint8_t colours[2][4] = {{240, 120, 60, 255}, {30, 200, 90, 128}};
    std::vector<Texture2D*> textures;
    for (const auto& colour : colours) {
        Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
        ASSERT_TRUE(texture->initTexture(16, 16, kTextureFormatR8G8B8A8, 0, 1, nullptr));
        for (int32_t i = 0; i < 16 * 16; ++i) {
            std::memcpy(texture->pixelData + i * 4, colour, 4);
        }
        ASSERT_EQ(texture->getImageMipCount(), 1);
        textures.push_back(texture);
    }
    Texture2D* atlas = createRuntimeTexture2D(kMemLabelTexture);
    std::vector<Rect> rects(textures.size());
    ASSERT_TRUE(packTextures(*atlas, 64, 2, textures.data(), rects.data(), 0, false, false));
    ASSERT_EQ(atlas->format, kTextureFormatA8R8G8B8);
    const int32_t levels = atlas->getImageMipCount();
    // A 16-texel side covers at least one texel on levels 0 to 4 (16, 8, 4, 2, 1), so the atlas
    // needs five levels or more for the loop to reach the last of them.
    ASSERT_GT(levels, 4);
    for (size_t k = 0; k < textures.size(); ++k) {
        const PixelBox box = packingPixels(rects[k], *atlas);
        // Stops when a side of the box shifts to 0: 16 >> 4 is 1 and still checked, 16 >> 5 is 0.
        for (int32_t mip = 0; mip < levels && (box.width >> mip) > 0 && (box.height >> mip) > 0; ++mip) {
            const int32_t levelWidth = std::max(atlas->width >> mip, 1);
            const uint8_t* level = atlas->pixelData + atlas->getLevelOffset(mip);
            const int32_t x0 = box.x >> mip;
            const int32_t y0 = box.y >> mip;
            const int32_t w = box.width >> mip;
            const int32_t h = box.height >> mip;
            for (int32_t y = y0; y < y0 + h; ++y) {
                for (int32_t x = x0; x < x0 + w; ++x) {
                    const uint8_t* p = level + (y * levelWidth + x) * 4;
                    const uint8_t got[4] = {p[1], p[2], p[3], p[0]};
                    for (int32_t c = 0; c < 4; ++c) {
                        // Averaging texels of one colour gives that colour again, so equality is
                        // exact; a neighbour's or a cleared texel mixed in would change it.
                        ASSERT_EQ(got[c], colours[k][c])
                            << "texture " << k << " level " << mip << " at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST_F(TexturePackingTest, ARepeatedTextureSharesItsRectangleAndANullOneGetsAnEmptyOne) {
    Texture2D* a = packingTexture(0, 16, 16);
    Texture2D* b = packingTexture(1, 8, 8);
    Texture2D* inputs[4] = {a, nullptr, b, a};
    Rect rects[4];
    Texture2D* atlas = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(packTextures(*atlas, 256, 4, inputs, rects, 0, false, false));
    EXPECT_EQ(std::memcmp(&rects[0], &rects[3], sizeof(Rect)), 0);
    EXPECT_EQ(rects[1].x, 0.0f);
    EXPECT_EQ(rects[1].width, 0.0f);
    EXPECT_EQ(rects[1].height, 0.0f);
    EXPECT_GT(rects[2].width, 0.0f);
}

TEST_F(TexturePackingTest, ASideBeyondTheMaximumIsHalvedUntilItFits) {
    Texture2D* wide = packingTexture(0, 64, 16);
    Texture2D* atlas = createRuntimeTexture2D(kMemLabelTexture);
    Rect rect{};
    // 64 is halved twice, to 32 and 16, while the height of 16 already fits and stays. The sides
    // are treated apart, so the shape turns square.
    ASSERT_TRUE(packTextures(*atlas, 16, 1, &wide, &rect, 0, false, false));
    EXPECT_EQ(atlas->width, 16);
    const PixelBox box = packingPixels(rect, *atlas);
    EXPECT_EQ(box.width, 16);
    EXPECT_EQ(box.height, 16);
}

TEST_F(TexturePackingTest, DxtTexturesAreCopiedBlockByBlockAndDxt1IsWidenedInADxt5Atlas) {
    // One DXT5 input is enough to make the whole atlas DXT5; with DXT1 inputs alone it stays DXT1.
    const struct {
        TextureFormat second;
        TextureFormat atlasFormat;
    } cases[] = {{kTextureFormatDxt1, kTextureFormatDxt1}, {kTextureFormatDxt5, kTextureFormatDxt5}};
    for (const auto& c : cases) {
        Texture2D* dxt1 = packingBlockTexture(kTextureFormatDxt1, 8, 10);
        Texture2D* other = packingBlockTexture(c.second, 4, 100);
        Texture2D* inputs[2] = {dxt1, other};
        Rect rects[2];
        Texture2D* atlas = createRuntimeTexture2D(kMemLabelTexture);
        ASSERT_TRUE(packTextures(*atlas, 256, 2, inputs, rects, 0, false, false));
        ASSERT_EQ(atlas->format, c.atlasFormat);
        const int32_t atlasBlock = c.atlasFormat == kTextureFormatDxt1 ? 8 : 16;
        const int32_t columns = atlas->width / 4;
        for (int32_t k = 0; k < 2; ++k) {
            const PixelBox box = packingPixels(rects[k], *atlas);
            // Blocks are copied whole, so a rectangle has to begin on a block boundary.
            EXPECT_EQ(box.x % 4, 0);
            EXPECT_EQ(box.y % 4, 0);
            const Texture2D* source = inputs[k];
            const int32_t sourceBlock = source->format == kTextureFormatDxt1 ? 8 : 16;
            for (int32_t by = 0; by < box.height / 4; ++by) {
                for (int32_t bx = 0; bx < box.width / 4; ++bx) {
                    // The box is turned into block units: at (8, 4) in an atlas 16 wide, its first
                    // block is 1 * 4 + 2 = 6, which lies at byte 96 when blocks take 16 bytes.
                    const uint8_t* got =
                        atlas->pixelData + ((box.y / 4 + by) * columns + box.x / 4 + bx) * atlasBlock;
                    const uint8_t* want = source->pixelData + (by * (source->width / 4) + bx) * sourceBlock;
                    if (sourceBlock == atlasBlock) {
                        EXPECT_EQ(std::memcmp(got, want, static_cast<size_t>(atlasBlock)), 0) << k;
                    } else {
                        // An opaque alpha half (both end points 255), then the DXT1 colour block.
                        EXPECT_EQ(got[0], 255);
                        EXPECT_EQ(got[1], 255);
                        // The alpha indices start at byte 2, and index 0 selects the first end
                        // point, 255.
                        EXPECT_EQ(got[2], 0);
                        // The colour half of a DXT5 block is laid out like a DXT1 block, so the 8
                        // source bytes are taken over unchanged.
                        EXPECT_EQ(std::memcmp(got + 8, want, 8), 0) << k;
                    }
                }
            }
        }
    }
}

TEST_F(TexturePackingTest, TexturesThatCannotFitFailAndLeaveTheRectanglesAlone) {
    std::vector<Texture2D*> textures;
    for (int32_t k = 0; k < 8; ++k) {
        // Eight textures of 64 texels need 512, and an atlas of at most 8 x 8 has 64.
        textures.push_back(packingTexture(k, 8, 8));
    }
    // 9 lies outside the 0 to 1 range of a packed rectangle, so a write by the failing call would
    // show.
    std::vector<Rect> rects(textures.size(), Rect{9.0f, 9.0f, 9.0f, 9.0f});
    Texture2D* atlas = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_FALSE(packTextures(*atlas, 8, 8, textures.data(), rects.data(), 0, false, false));
    for (const Rect& r : rects) {
        EXPECT_EQ(r.x, 9.0f);
        EXPECT_EQ(r.width, 9.0f);
    }
}

} // namespace vireo
