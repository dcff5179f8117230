// The sampler settings and the texture base: clamping of the stored values, the anisotropy each policy
// hands to the device, setters that reach the device only on a change, the binding back-links, and the
// size rules (block rounding, powers of two where the device needs them).
#include "gfx/textures/ScreenTexture.h"
#include "gfx/textures/Texture2D.h"

#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

// Stands in for a user of a texture and records each mip bias passed on to it. The base link holds
// the texture pointer and the index that addBinding and removeBinding maintain.
struct CountingBinding : TextureBindingLink {
    void setMipBias(float bias) override {
        lastBias = bias;
        ++biasCalls;
    }
    float lastBias = 0.0f;
    int biasCalls = 0;
};

// With flags left at 0 the texture has no mip levels. It is not uploaded here; a test that needs
// the upload calls for it.
Texture2D* makeTexture(int32_t width, int32_t height, int32_t flags = 0) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_TRUE(texture->initTexture(width, height, kTextureFormatR8G8B8A8, flags, 1, nullptr));
    return texture;
}

} // namespace

// One row of the policy table: the mode, the filter and level stored in the texture, and the
// anisotropy the device must receive. The name becomes part of the test's name, so it has to be
// unique and free of spaces.
struct AnisotropyCase {
    const char* name;
    int32_t mode;
    int32_t filter;
    int32_t level;
    int32_t expected;
};

class AnisotropyTest : public TextureTestWorld, public testing::WithParamInterface<AnisotropyCase> {};

TEST(TextureSettingsValuesTest, ClampingBringsFilterAndWrapIntoTheirRanges) {
    TextureSettings settings;
    // Values below a range go to its first entry and values above it to its last: filter -3
    // becomes point and 9 trilinear, wrap -1 becomes repeat and 7 clamp.
    settings.filterMode = -3;
    settings.wrapMode = 7;
    settings.clamp();
    EXPECT_EQ(settings.filterMode, kTextureFilterPoint);
    EXPECT_EQ(settings.wrapMode, kTextureWrapClamp);
    settings.filterMode = 9;
    settings.wrapMode = -1;
    settings.clamp();
    EXPECT_EQ(settings.filterMode, kTextureFilterTrilinear);
    EXPECT_EQ(settings.wrapMode, kTextureWrapRepeat);
}

TEST_P(AnisotropyTest, TheDeviceGetsTheAnisotropyOfThePolicy) {
    const AnisotropyCase& c = GetParam();
    setAnisotropicMode(c.mode);
    Texture2D* texture = makeTexture(4, 4);
    // The fields are written directly, past the setters, so nothing is sent until applySettings.
    // Clearing the records after that leaves its single call as the only one counted.
    texture->settings.filterMode = c.filter;
    texture->settings.anisoLevel = c.level;
    device->clearTextureRecords();
    texture->applySettings();
    ASSERT_EQ(device->params.size(), 1u);
    EXPECT_EQ(device->params[0].anisotropy, c.expected);
}

// In forced mode level 1 rises to the lower limit 9; per texture, 32 is cut to the upper limit 16.
// Off gives 1 whatever the level, and point filtering or level 0 gives 1 even when forced.
INSTANTIATE_TEST_SUITE_P(
    Table, AnisotropyTest,
    testing::Values(AnisotropyCase{"ForcedRaisesOneToNine", kAnisotropicForced, 1, 1, 9},
                    AnisotropyCase{"PerTextureClampsToSixteen", kAnisotropicPerTexture, 1, 32, 16},
                    AnisotropyCase{"OffGivesOne", kAnisotropicOff, 2, 8, 1},
                    AnisotropyCase{"PointFilteringGivesOne", kAnisotropicForced, 0, 8, 1},
                    AnisotropyCase{"LevelZeroGivesOne", kAnisotropicForced, 1, 0, 1}),
    [](const testing::TestParamInfo<AnisotropyCase>& info) { return std::string(info.param.name); });

TEST_F(TextureTestWorld, MinusOneLimitsStandForNineAndSixteen) {
    setAnisotropicMode(kAnisotropicForced);
    setAnisotropicLimits(4, 8);
    int32_t low = 0;
    int32_t high = 0;
    getAnisotropyLimits(low, high);
    EXPECT_EQ(low, 4);
    EXPECT_EQ(high, 8);
    // Minus one selects the default for that limit and is not stored as such: reading back gives 9
    // and 16.
    setAnisotropicLimits(-1, -1);
    getAnisotropyLimits(low, high);
    EXPECT_EQ(low, 9);
    EXPECT_EQ(high, 16);
}

TEST_F(TextureTestWorld, ChangingTheLimitsReappliesEveryTexture) {
    Texture2D* a = makeTexture(4, 4);
    Texture2D* b = makeTexture(8, 8);
    setAnisotropicMode(kAnisotropicPerTexture);
    // Cleared after the mode is set, so that only calls caused by the change of limits are looked
    // at. The search by id leaves the order and number of those calls open.
    device->clearTextureRecords();
    setAnisotropicLimits(2, 4);
    std::vector<TextureId> applied;
    for (const RecordedTextureParams& p : device->params) {
        applied.push_back(p.texture);
    }
    EXPECT_NE(std::find(applied.begin(), applied.end(), a->textureId), applied.end());
    EXPECT_NE(std::find(applied.begin(), applied.end(), b->textureId), applied.end());
}

TEST_F(TextureTestWorld, OutOfRangeAnisotropyLimitsAreReportedAndStored) {
    ReportCapture reports;
    // This setter reports a bad value yet keeps it. 0 and 17 each bring one report, and both are
    // read back unchanged.
    setAnisotropyLimits(0, 17);
    EXPECT_EQ(reports.count(), 2u);
    int32_t low = 1;
    int32_t high = 1;
    getAnisotropyLimits(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 17);
}

TEST_F(TextureTestWorld, ASetterReachesTheDeviceOnlyWhenTheValueChanges) {
    Texture2D* texture = makeTexture(4, 4);
    device->clearTextureRecords();
    // Each setter gets the value the texture already holds, so none may send parameters. The wrap
    // mode changed afterwards must send exactly one set.
    texture->setFilterMode(texture->settings.filterMode);
    texture->setAnisoLevel(texture->settings.anisoLevel);
    texture->setMipBias(texture->settings.mipBias);
    texture->setWrapMode(texture->settings.wrapMode);
    texture->setUsageMode(texture->usageMode);
    texture->setColorSpaceFlag(texture->colorSpaceFlag);
    EXPECT_TRUE(device->params.empty());
    texture->setWrapMode(kTextureWrapClamp);
    ASSERT_EQ(device->params.size(), 1u);
    EXPECT_EQ(device->params[0].wrap, kTextureWrapClamp);
}

TEST_F(TextureTestWorld, RemovingAMiddleBindingMovesTheLastIntoItsPlace) {
    Texture2D* texture = makeTexture(4, 4);
    CountingBinding bindings[3];
    for (CountingBinding& binding : bindings) {
        texture->addBinding(&binding);
    }
    // The links sit at 0, 1 and 2. Taking out 0 moves the last one into the gap, so bindings[2]
    // now has index 0, bindings[1] keeps 1 and the count is 2. The moved link's stored index must
    // follow, or its own later removal would hit the wrong slot. The order of links is not kept.
    texture->removeBinding(&bindings[0], 0);
    EXPECT_EQ(bindings[0].texture, nullptr);
    EXPECT_EQ(bindings[0].bindingIndex, -1);
    EXPECT_EQ(bindings[2].bindingIndex, 0);
    EXPECT_EQ(texture->bindings[0], &bindings[2]);
    ASSERT_EQ(texture->getBindingCount(), 2);
    texture->setMipBias(0.5f);
    EXPECT_EQ(bindings[1].lastBias, 0.5f);
    EXPECT_EQ(bindings[2].lastBias, 0.5f);
    EXPECT_EQ(bindings[0].biasCalls, 0);
    // The links are locals of this test and the texture outlives them, so they are unlinked before
    // they go out of scope.
    texture->detachAllBindings();
    EXPECT_EQ(bindings[1].texture, nullptr);
    EXPECT_EQ(texture->getBindingCount(), 0);
}

TEST_F(TextureTestWorld, DeviceSizesRoundToBlocksAndToPowersOfTwoWhereNeeded) {
    // The capabilities are changed step by step through this reference, so each check depends on
    // the settings made above it.
    GraphicsCaps& caps = getGraphicsCaps();
    EXPECT_EQ(nextPowerOfTwo(64u), 64u);
    EXPECT_EQ(nextPowerOfTwo(65u), 128u);
    // DXT blocks are 4 texels wide, so 30 rounds up to 32. The 20 used with DXT5 below is already
    // a multiple of 4; there the 32 comes from the power-of-two rule.
    EXPECT_EQ(deviceTextureSize(kTextureFormatDxt1, 30, false), 32);
    EXPECT_EQ(deviceTextureSize(kTextureFormatR8G8B8A8, 100, true), 100);
    caps.nonPowerOfTwoLevel = 1;
    EXPECT_EQ(deviceTextureSize(kTextureFormatR8G8B8A8, 100, false), 100);
    EXPECT_EQ(deviceTextureSize(kTextureFormatR8G8B8A8, 100, true), 128);
    caps.needsPowerOfTwoCompressedData = 1;
    EXPECT_EQ(deviceTextureSize(kTextureFormatDxt5, 20, false), 32);
    caps.hasNonPowerOfTwoTextures = 0;
    EXPECT_EQ(deviceTextureSize(kTextureFormatR8G8B8A8, 100, false), 128);
}

TEST_F(TextureTestWorld, TheTextureIdMapFindsTheTextureAfterItsUploadAndForgetsItAtDestruction) {
    Texture2D* texture = makeTexture(4, 4);
    // The id is copied because the texture cannot be asked for it once destroyed. It exists from
    // creation on, but the map knows it only after the upload.
    const TextureId id = texture->textureId;
    EXPECT_EQ(findTextureById(id), nullptr);
    texture->upload();
    EXPECT_EQ(findTextureById(id), texture);
    destroyObject(texture);
    EXPECT_EQ(findTextureById(id), nullptr);
}

TEST(DisplayModeChoiceTest, TheClosestModeWinsAndTheEarlierOnATie) {
    const DisplayModeRecord modes[] = {{800, 600, 60}, {1024, 768, 60}, {1280, 720, 60}, {1024, 768, 75}};
    // A count of 3 leaves the fourth mode out. 1024 x 768 is off by 76 and 68, closer than 1280 x
    // 720 with 180 and 20 or 800 x 600 with 300 and 100.
    EXPECT_EQ(findClosestDisplayMode(modes, 3, 1100, 700), 1);
    // The result counts from the pointer passed in, so 0 is the 1024 x 768 mode at 60. The one at
    // 75 has the same size; the refresh rate does not break the tie, the earlier place does. An
    // empty list gives -1.
    EXPECT_EQ(findClosestDisplayMode(modes + 1, 3, 1024, 768), 0);
    EXPECT_EQ(findClosestDisplayMode(modes, 0, 1024, 768), -1);
}

TEST_F(TextureTestWorld, TheScreenTextureCarriesTheScreenSizeAndItsTexelSize) {
    ScreenTexture* screen = createScreenTexture(kAwakeFieldsCopied, kMemLabelTexture);
    screen->setScreenSize(640, 480);
    EXPECT_EQ(screen->getWidth(), 640);
    // The texel size is the reciprocal of the screen size, here 1 / 480 in height.
    EXPECT_FLOAT_EQ(screen->texelSize.y, 1.0f / 480.0f);
    EXPECT_NE(screen->textureId, 0);
}

} // namespace vireo
