// Texture atlas packing: a single texture fills its atlas; placements never overlap and stay inside the
// atlas for tables of sizes and paddings; aligned cuts start every block-copied texture on a multiple of
// 4; sides over the maximum are halved and turn block copying off; a full atlas shrinks its textures and
// finally gives up; the packing tree's leaf rules; the atlas format choices.

#include <gtest/gtest.h>

#include <vector>

#include "math/TextureAtlasPacking.h"

namespace vireo {
namespace {

// These tests run whole sets of texture sizes through layoutTextureAtlas and check the resulting
// TextureAtlasLayout, then exercise PackingNode and the two format functions directly. This helper
// turns two vectors into the count and raw pointers the layout call takes. The count comes from
// the widths alone, so the heights must hold at least as many entries. Pixel placements, packed
// sizes and rectangles scaled to the atlas all come back in the layout, and a false result means
// that the textures could not be packed.
bool atlasTestLayout(int32_t maximumSize, const std::vector<int32_t>& widths,
                     const std::vector<int32_t>& heights, int32_t padding, bool blockCopy,
                     TextureAtlasLayout& layout) {
    return layoutTextureAtlas(maximumSize, int32_t(widths.size()), widths.data(), heights.data(), padding,
                              blockCopy, layout);
}

TEST(TextureAtlasPackingTest, ASingleTextureFillsAnAtlasOfItsSize) {
    TextureAtlasLayout layout;
    ASSERT_TRUE(atlasTestLayout(2048, {64}, {64}, 0, false, layout));
    EXPECT_EQ(layout.width, 64);
    EXPECT_EQ(layout.height, 64);
    EXPECT_FLOAT_EQ(layout.rectangles[0].x, 0.0f);
    EXPECT_FLOAT_EQ(layout.rectangles[0].y, 0.0f);
    EXPECT_FLOAT_EQ(layout.rectangles[0].width, 1.0f);
    EXPECT_FLOAT_EQ(layout.rectangles[0].height, 1.0f);
}

struct AtlasSizesCase {
    const char* name;
    int32_t maximumSize;
    int32_t padding;
    bool blockCopy;
    std::vector<int32_t> widths, heights;
};

std::vector<AtlasSizesCase> atlasSizesCases() {
    std::vector<AtlasSizesCase> cases;
    cases.push_back({"Squares", 2048, 0, false, {64, 64, 64, 64, 32, 32}, {64, 64, 64, 64, 32, 32}});
    cases.push_back({"MixedPadded", 1024, 2, false, {100, 37, 250, 3, 64, 90, 1}, {20, 80, 9, 3, 64, 33, 1}});
    cases.push_back({"BlocksAligned", 512, 1, true, {16, 8, 32, 4, 12, 64, 20}, {8, 8, 4, 4, 28, 16, 12}});
    std::vector<int32_t> w, h;
    // A fixed seed and unsigned wraparound give the same sizes on every run. Width and height use
    // different bits of the state: the first step gives 1025555898, hence 1 + 4006077 % 120 = 118
    // wide and 1 + 978 % 90 = 79 high.
    uint32_t state = 7;
    for (int i = 0; i < 60; ++i) {
        state = state * 1664525u + 1013904223u;
        w.push_back(int32_t(1 + (state >> 8) % 120));
        h.push_back(int32_t(1 + (state >> 20) % 90));
    }
    cases.push_back({"SixtyRandom", 4096, 1, false, w, h});
    cases.push_back({"SixtyRandomInASmallAtlas", 256, 0, false, w, h});
    return cases;
}

class AtlasSizesTest : public testing::TestWithParam<AtlasSizesCase> {};

TEST_P(AtlasSizesTest, PlacementsDoNotOverlapAndStayInsideTheAtlas) {
    const AtlasSizesCase& c = GetParam();
    TextureAtlasLayout layout;
    // The assertion stops the test on failure, because the loops below index the layout's arrays.
    ASSERT_TRUE(atlasTestLayout(c.maximumSize, c.widths, c.heights, c.padding, c.blockCopy, layout));
    EXPECT_LE(layout.width, c.maximumSize);
    EXPECT_LE(layout.height, c.maximumSize);
    const size_t n = c.widths.size();
    for (size_t i = 0; i < n; ++i) {
        const float x = layout.placementX[i], y = layout.placementY[i];
        // Packed sizes are used instead of the requested ones, since the layout may have shrunk a
        // texture to make it fit.
        const float w = float(layout.packedWidths[i]), h = float(layout.packedHeights[i]);
        EXPECT_GE(x, 0.0f);
        EXPECT_GE(y, 0.0f);
        EXPECT_LE(x + w, float(layout.width)) << i;
        EXPECT_LE(y + h, float(layout.height)) << i;
        // Rectangles are fractions of the atlas, so multiplying by its width must give back the
        // pixel position and size.
        EXPECT_FLOAT_EQ(layout.rectangles[i].x * float(layout.width), x);
        EXPECT_FLOAT_EQ(layout.rectangles[i].width * float(layout.width), w);
        // This asks the layout, not the case: a request for block copying can be turned off during
        // packing, and the multiple-of-4 rule holds only while it stays on.
        if (layout.blockCopy) {
            EXPECT_EQ(int32_t(x) % 4, 0) << i;
            EXPECT_EQ(int32_t(y) % 4, 0) << i;
        }
        // Visiting only j < i checks each pair once. Two textures are apart if one ends, padding
        // included, before the other starts on either axis. With x = 0, w = 16 and padding 1, a
        // neighbour at 17 passes (17 <= 17.5) and one at 16 does not (17 > 16.5).
        for (size_t j = 0; j < i; ++j) {
            const float xj = layout.placementX[j], yj = layout.placementY[j];
            const bool apart = x + w + float(c.padding) <= xj + 0.5f ||
                               xj + float(layout.packedWidths[j]) + float(c.padding) <= x + 0.5f ||
                               y + h + float(c.padding) <= yj + 0.5f ||
                               yj + float(layout.packedHeights[j]) + float(c.padding) <= y + 0.5f;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AtlasSizesTest, testing::ValuesIn(atlasSizesCases()),
                         [](const testing::TestParamInfo<AtlasSizesCase>& info) { return info.param.name; });

TEST(TextureAtlasPackingTest, BlockCopiedTexturesKeepBlockCopyingAndAlignedPlacements) {
    TextureAtlasLayout layout;
    ASSERT_TRUE(atlasTestLayout(512, {16, 8, 32, 4, 12, 64, 20}, {8, 8, 4, 4, 28, 16, 12}, 1, true, layout));
    // The table test skips its alignment checks when the layout drops block copying. This pins the
    // flag for the same input as the BlocksAligned row, so that row really does test alignment.
    EXPECT_TRUE(layout.blockCopy);
}

TEST(TextureAtlasPackingTest, ASideOverTheMaximumIsHalvedAndTurnsBlockCopyingOff) {
    TextureAtlasLayout layout;
    ASSERT_TRUE(atlasTestLayout(2048, {5000, 64}, {100, 64}, 0, true, layout));
    // 5000 is halved to 2500 and then to 1250, the first value within 2048. The height of 100
    // already fits and stays, so each side is halved on its own and the proportions may change.
    EXPECT_EQ(layout.packedWidths[0], 1250);
    EXPECT_EQ(layout.packedHeights[0], 100);
    EXPECT_EQ(layout.packedWidths[1], 64);
    EXPECT_FALSE(layout.blockCopy);
}

TEST(TextureAtlasPackingTest, ASideOverTheMaximumIsHalvedWithoutBlockCopyingToo) {
    TextureAtlasLayout layout;
    ASSERT_TRUE(atlasTestLayout(16, {64}, {16}, 0, false, layout));
    EXPECT_EQ(layout.packedWidths[0], 16);
    EXPECT_EQ(layout.width, 16);
    EXPECT_EQ(layout.rectangles[0].width, 1.0f);
}

TEST(TextureAtlasPackingTest, AFullAtlasShrinksItsTexturesToThreeQuarters) {
    // Four 64 x 64 textures cannot share a 64 x 64 atlas: they shrink to 48, then 36 and fit at 32 or less.
    TextureAtlasLayout layout;
    ASSERT_TRUE(atlasTestLayout(64, {64, 64, 64, 64}, {64, 64, 64, 64}, 0, true, layout));
    EXPECT_EQ(layout.width, 64);
    EXPECT_EQ(layout.height, 64);
    // Each shrink gives 64, 48, 36, then 27. Two textures side by side need 72 pixels at 36, which
    // is too many, but 54 at 27, which fits in 64.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layout.packedWidths[size_t(i)], 27); // three quarters of the width at each of three shrinks
    EXPECT_FALSE(layout.blockCopy);
}

TEST(TextureAtlasPackingTest, TexturesThatCannotShrinkFurtherMakeThePackingFail) {
    // 65 single pixels and an 8 x 8 atlas at most (a smaller maximum is raised to 8).
    TextureAtlasLayout layout;
    // An 8 x 8 atlas has 64 cells, so the 65th pixel has no place and a side of 1 cannot get
    // smaller. The next call, with 64, must fill every cell and reuses the same layout after the
    // failure.
    EXPECT_FALSE(
        atlasTestLayout(2, std::vector<int32_t>(65, 1), std::vector<int32_t>(65, 1), 0, false, layout));
    EXPECT_TRUE(
        atlasTestLayout(2, std::vector<int32_t>(64, 1), std::vector<int32_t>(64, 1), 0, false, layout));
    EXPECT_EQ(layout.width, 8);
    EXPECT_EQ(layout.height, 8);
}

TEST(TextureAtlasPackingTest, AMaximumThatIsNotAPowerOfTwoStillEndsGrowing) {
    TextureAtlasLayout layout;
    // Two sides of 90 need 180 pixels in either direction, so success depends on shrinking once
    // the atlas has reached its limit. That limit is exactly 100 here, not a nearby power of two.
    ASSERT_TRUE(atlasTestLayout(100, {90, 90}, {90, 90}, 0, false, layout));
    EXPECT_EQ(layout.width, 100);
    EXPECT_EQ(layout.height, 100);
}

TEST(TextureAtlasPackingTest, ALeafRefusesWhatExceedsItMinusPaddingAndTakesAnExactFit) {
    PackingNode leaf{};
    leaf.width = 10;
    leaf.height = 10;
    EXPECT_EQ(leaf.insert(10, 9, 1, false), nullptr); // 10 > 10 - 1 + 0.5
    // 9 is within 10 - 1 + 0.5, so the leaf takes the texture itself and returns its own address
    // instead of splitting.
    PackingNode* placed = leaf.insert(9, 9, 1, false);
    EXPECT_EQ(placed, &leaf);
    EXPECT_EQ(leaf.insert(1, 1, 0, false), nullptr) << "a used leaf takes nothing more";
    leaf.destroyChildren();

    PackingNode root{};
    root.width = 32;
    root.height = 8;
    PackingNode* a = root.insert(5, 8, 0, true);
    PackingNode* b = root.insert(6, 8, 0, true);
    // Both pointers are dereferenced below, so a null one must end the test here. They point into
    // the tree and must not be used after destroyChildren.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(a->x, 0.0f);
    EXPECT_FLOAT_EQ(b->x, 8.0f) << "the cut after 5 pixels is rounded up to 8";
    root.destroyChildren();
    EXPECT_EQ(root.first, nullptr);
}

TEST(TextureAtlasPackingTest, TheAtlasFormatFollowsItsTextures) {
    const bool readable[3] = {true, true, true}, mixed[3] = {true, false, true};
    const uint32_t dxt1[3] = {10, 10, 10}, dxt15[3] = {10, 12, 10}, withArgb[3] = {10, 5, 12};
    // A mix of 10 and 12 settles on 12. One texture with another format, or one that is not
    // readable, makes the result 0 for the whole set.
    EXPECT_EQ(textureAtlasBlockFormat(3, dxt1, readable), 10u);
    EXPECT_EQ(textureAtlasBlockFormat(3, dxt15, readable), 12u);
    EXPECT_EQ(textureAtlasBlockFormat(3, withArgb, readable), 0u);
    EXPECT_EQ(textureAtlasBlockFormat(3, dxt1, mixed), 0u);
    const uint32_t sixteenBit[3] = {2, 13, 2}, other[3] = {2, 4, 13};
    // The first flag decides whether 2 may be chosen and the second whether 13 may; with neither,
    // the result falls back to 5. A single 4 in the list forces that fallback even with both flags
    // set.
    EXPECT_EQ(textureAtlasConvertedFormat(3, sixteenBit, true, true), 2u);
    EXPECT_EQ(textureAtlasConvertedFormat(3, sixteenBit, false, true), 13u);
    EXPECT_EQ(textureAtlasConvertedFormat(3, sixteenBit, false, false), 5u);
    EXPECT_EQ(textureAtlasConvertedFormat(3, other, true, true), 5u);
}

} // namespace
} // namespace vireo
