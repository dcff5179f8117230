// Render-target textures: creation with the device's fallbacks and refusals, the configuration lock, the
// surfaces of multisampled and depth targets, memory accounting, discards, copies and the stored form.
#include "gfx/textures/RenderTargetTexture.h"

#include "TexturePackages.h"
#include "gfx/device/GraphicsCaps.h"
#include "support/RenderTargetTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// Drives render-target textures against a device that records what it is asked to do, then checks
// both the texture's own fields and the device's lists of surfaces, grabs and discards. A test
// first sets the device limits or failures, then makes an uncreated target with makeTarget, and
// only then calls create(), since that call decides sizes, samples and surfaces. Reports are
// caught by a ReportCapture opened just before the call under test. Two parameterised suites run
// tables of creation cases and memory sizes, and the remaining tests follow one behaviour each.
class RenderTargetTextureTest : public RenderTargetTestWorld {};

// One row of the creation table. The created fields are compared only when created is true, so
// rows that expect a refusal leave them at zero.
struct CreationCase {
    const char* name;
    int32_t width, height, dimension, format, depthKind;
    int32_t maxSize;
    bool created;
    int32_t createdWidth, createdHeight, createdDepthKind;
};

class RenderTargetCreation : public RenderTargetTestWorld,
                             public testing::WithParamInterface<CreationCase> {};

TEST_P(RenderTargetCreation, CreationFitsTheTargetToTheDeviceOrRefusesItWithoutLeavingSurfaces) {
    const CreationCase& c = GetParam();
    // The limit has to be in place before create(), which fits the requested size to it.
    getGraphicsCaps().maxRenderTextureSize = c.maxSize;
    RenderTargetTexture* target = makeTarget(c.width, c.height, c.dimension, c.format, c.depthKind);
    // Opened after the target is made, so the count covers create() and not the setup.
    ReportCapture reports;
    EXPECT_EQ(target->create(), c.created);
    EXPECT_EQ(target->isCreated(), c.created);
    if (c.created) {
        EXPECT_EQ(target->width, c.createdWidth);
        EXPECT_EQ(target->height, c.createdHeight);
        EXPECT_EQ(target->depthKind, c.createdDepthKind);
        // One colour and one depth surface. This holds for the cube and depth-format rows too, so
        // neither adds a surface per face or drops the colour one.
        EXPECT_EQ(device->liveSurfaceCount(), 2);
    } else {
        // A lower bound, so a refusal may report more than once but may not be silent.
        EXPECT_GE(reports.count(), 1u);
        EXPECT_EQ(device->liveSurfaceCount(), 0);
    }
}

// With a limit of 256, 1024 x 1024 is expected to halve twice to 256 x 256. With a limit of 8,
// 1024 x 16 shrinks until the width is 8 while the height stays at the floor of 4. With a limit of
// 2 that floor still does not fit, so creation fails. 300 x 200 is not a power of two and is
// refused without halving. The lambda at the end turns each row's name into the test name, so
// names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTargetCreation,
    testing::Values(
        CreationCase{"Plain", 256, 128, kTextureDimension2D, 0, 2, 4096, true, 256, 128, 2},
        CreationCase{"RefusedNonPowerOfTwoFails", 300, 200, kTextureDimension2D, 0, 2, 128, false, 0, 0, 0},
        CreationCase{"RefusedPowerOfTwoIsHalved", 1024, 1024, kTextureDimension2D, 0, 2, 256, true, 256, 256,
                     2},
        CreationCase{"HalvingStopsAtFour", 1024, 16, kTextureDimension2D, 0, 2, 8, true, 8, 4, 2},
        CreationCase{"NoUsableSizeFails", 1024, 1024, kTextureDimension2D, 0, 2, 2, false, 0, 0, 0},
        CreationCase{"ZeroWidthFails", 0, 16, kTextureDimension2D, 0, 2, 4096, false, 0, 0, 0},
        CreationCase{"UnequalCubeFails", 256, 128, kTextureDimensionCube, 0, 2, 4096, false, 0, 0, 0},
        CreationCase{"DepthCubeFails", 256, 256, kTextureDimensionCube, 1, 2, 4096, false, 0, 0, 0},
        CreationCase{"Cube", 64, 64, kTextureDimensionCube, 0, 2, 4096, true, 64, 64, 2},
        CreationCase{"DepthFormatGetsADepthBuffer", 64, 64, kTextureDimension2D, 1, 0, 4096, true, 64, 64, 1},
        CreationCase{"VolumeWithoutSupportFails", 16, 16, kTextureDimension3D, 0, 0, 4096, false, 0, 0, 0}),
    [](const testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

TEST_F(RenderTargetTextureTest, AFormatTheDeviceCannotRenderIsRefused) {
    device->refusedFormats = {2};
    RenderTargetTexture* target = makeTarget(64, 64, kTextureDimension2D, 2);
    ReportCapture reports;
    EXPECT_FALSE(target->create());
    // Checks the wording as well, so a refusal for some other reason would not pass.
    EXPECT_TRUE(reports.contains("format"));
    EXPECT_EQ(device->liveSurfaceCount(), 0);
}

TEST_F(RenderTargetTextureTest, AFailedDepthSurfaceReleasesTheColourSurfaceAndAccountsNothing) {
    // The colour surface is made before the depth surface, so this failure comes when one surface
    // already exists and has to be given back.
    device->failDepthSurfaces = true;
    RenderTargetTexture* target = makeTarget(64, 64);
    ReportCapture reports;
    EXPECT_FALSE(target->create());
    EXPECT_EQ(device->liveSurfaceCount(), 0);
    EXPECT_EQ(getRenderTextureMemoryTotal(), 0);
    EXPECT_FALSE(target->isCreated());
}

TEST_F(RenderTargetTextureTest, ConfigurationIsLockedWhileCreatedAndFreeAgainAfterRelease) {
    RenderTargetTexture* target = makeTarget(64, 32);
    ASSERT_TRUE(target->create());
    {
        // The inner scope ends the capture before release(), so only the two refused setters are
        // counted.
        ReportCapture reports;
        target->setWidth(128);
        target->setFormat(2);
        EXPECT_EQ(target->width, 64);
        EXPECT_EQ(target->format, 0);
        EXPECT_EQ(reports.count(), 2u);
    }
    target->release();
    EXPECT_FALSE(target->isCreated());
    target->setWidth(128);
    EXPECT_EQ(target->width, 128);
    // The texel size follows the new width at once, without another create(): x becomes 1/128
    // while y stays 1/32.
    EXPECT_FLOAT_EQ(target->texelSize.x, 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(target->texelSize.y, 1.0f / 32.0f);
}

TEST_F(RenderTargetTextureTest, AntiAliasingTakesOnlyOneTwoFourOrEight) {
    RenderTargetTexture* target = makeTarget(64, 64);
    target->setAntiAliasing(4);
    ReportCapture reports;
    // Three lies inside the range but is not an allowed count. The earlier valid value must
    // survive, not a rounded one.
    target->setAntiAliasing(3);
    EXPECT_EQ(target->antiAliasing, 4);
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(RenderTargetTextureTest, AMultisampledTargetRendersWithoutTextureAndResolvesIntoASeparateSurface) {
    RenderTargetTexture* target = makeTarget(64, 64);
    // Both fields are written directly, past the setters, to hand create() a combination it has to
    // settle itself: four samples together with a mip chain.
    target->antiAliasing = 4;
    target->useMipMap = 1;
    ASSERT_TRUE(target->create());
    // The order of creation is colour, resolve, depth, and the indices below depend on it.
    ASSERT_EQ(device->surfaces.size(), 3u);
    const RecordedSurface& color = device->surfaces[0];
    const RecordedSurface& resolve = device->surfaces[1];
    EXPECT_EQ(color.texture, 0);
    EXPECT_EQ(color.samples, 4);
    EXPECT_EQ(resolve.texture, target->textureId);
    EXPECT_EQ(resolve.samples, 1);
    EXPECT_EQ(target->resolveSurface, resolve.surface);
    // The depth surface takes the colour surface's sample count, because surfaces rendered
    // together are expected to match.
    EXPECT_EQ(device->surfaces[2].samples, 4);
    // A multisampled target has no mip chain.
    EXPECT_EQ(target->useMipMap, 0);
    EXPECT_EQ(color.flags & kRenderColorFlagMipMaps, 0);
}

TEST_F(RenderTargetTextureTest, OnlyPlainTargetsKeepSeveralSamples) {
    RenderTargetTexture* cube = makeTarget(64, 64, kTextureDimensionCube);
    // Four samples are requested, yet each surface of the cube must come out with one and no
    // resolve surface may exist.
    cube->antiAliasing = 4;
    ASSERT_TRUE(cube->create());
    EXPECT_EQ(cube->resolveSurface, nullptr);
    for (const RecordedSurface& surface : device->surfaces) {
        EXPECT_EQ(surface.samples, 1);
    }
}

TEST_F(RenderTargetTextureTest, ADepthFormatMakesItsDepthSurfaceTheTexture) {
    RenderTargetTexture* target = makeTarget(64, 64, kTextureDimension2D, kRenderTargetFormatDepth, 1);
    ASSERT_TRUE(target->create());
    ASSERT_EQ(device->surfaces.size(), 2u);
    EXPECT_EQ(device->surfaces[0].texture, 0);
    // A colour surface is still made so the target can be bound, but it is flagged as having no
    // texture behind it. The texture id belongs to the depth surface instead.
    EXPECT_NE(device->surfaces[0].flags & kRenderColorFlagNoTexture, 0);
    EXPECT_EQ(device->surfaces[1].texture, target->textureId);
}

TEST_F(RenderTargetTextureTest, SampledDepthGoesToTheSecondTextureIdWhereTheDeviceAllowsIt) {
    // Must be set before create(), which chooses then whether depth gets a texture of its own.
    getRenderTargetCaps().canSampleTargetDepth = 1;
    RenderTargetTexture* target = makeTarget(64, 64);
    ASSERT_TRUE(target->create());
    EXPECT_EQ(target->hasDepthTexture, 1);
    EXPECT_EQ(device->surfaces[0].texture, target->textureId);
    EXPECT_EQ(device->surfaces[1].texture, target->depthTextureId);
    // If both ids were equal, sampling the colour would read the depth or the other way round.
    EXPECT_NE(target->depthTextureId, target->textureId);
}

// One row of the memory table. The expected bytes are written as products, so each factor of the
// size can be read off.
struct MemoryCase {
    const char* name;
    int32_t width, height, volumeDepth, format, depthKind, dimension;
    bool mips;
    int64_t bytes;
};

class RenderTargetMemory : public RenderTargetTestWorld, public testing::WithParamInterface<MemoryCase> {};

TEST_P(RenderTargetMemory, MemorySizeCountsColourFacesMipsAndDepth) {
    const MemoryCase& c = GetParam();
    // The size is computed from plain numbers, so no target or device surface is needed here.
    EXPECT_EQ(
        renderTextureMemorySize(c.width, c.height, c.volumeDepth, c.format, c.depthKind, c.dimension, c.mips),
        c.bytes);
}

// Format 0 costs 4 bytes a pixel and depth kind 2 adds another 4, giving 8. A cube multiplies by
// six faces and a volume by its depth, so 16 x 16 x 4 x 8 is 8192. A full mip chain adds a third:
// 65536 / 3 truncates to 21845, and the function must round the same way. The depth format counts
// no colour, only 2 bytes of depth.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTargetMemory,
    testing::Values(
        MemoryCase{"Colour", 256, 256, 1, 0, 0, kTextureDimension2D, false, 256 * 256 * 4},
        MemoryCase{"ColourAndDepth", 256, 256, 1, 0, 2, kTextureDimension2D, false, 256 * 256 * 8},
        MemoryCase{"Cube", 64, 64, 1, 0, 0, kTextureDimensionCube, false, 64 * 64 * 4 * 6},
        MemoryCase{"Volume", 16, 16, 8, 0, 0, kTextureDimension3D, false, 16 * 16 * 4 * 8},
        MemoryCase{"Mips", 64, 64, 1, 0, 0, kTextureDimension2D, true, 64 * 64 * 4 * 4 / 3},
        MemoryCase{"DepthTextureHasOnlyItsDepth", 64, 64, 1, 1, 1, kTextureDimension2D, false, 64 * 64 * 2},
        MemoryCase{"HalfFloat", 32, 32, 1, 2, 0, kTextureDimension2D, false, 32 * 32 * 8}),
    [](const testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

TEST_F(RenderTargetTextureTest, TheDeviceTotalFollowsCreationAndReleaseTimesTheSamples) {
    RenderTargetTexture* target = makeTarget(64, 64);
    target->antiAliasing = 2;
    ASSERT_TRUE(target->create());
    // Colour and depth take 8 bytes a pixel, times two samples: 65536 bytes. The resolve surface
    // is not counted on top.
    EXPECT_EQ(getRenderTextureMemoryTotal(), 64 * 64 * 8 * 2);
    EXPECT_EQ(target->accountedBytes, 64 * 64 * 8 * 2);
    target->release();
    EXPECT_EQ(getRenderTextureMemoryTotal(), 0);
    // Creating again releases first: the total counts the target once.
    ASSERT_TRUE(target->create());
    ASSERT_TRUE(target->create());
    EXPECT_EQ(getRenderTextureMemoryTotal(), 64 * 64 * 8 * 2);
    // Destroyed while still created, so destruction itself has to give the bytes back.
    destroyObject(target);
    EXPECT_EQ(getRenderTextureMemoryTotal(), 0);
}

TEST_F(RenderTargetTextureTest, CopyFromTheActiveTargetClipsTheRectangleAndCreatesTheTarget) {
    RenderTargetTexture* target = makeTarget(64, 32);
    // The left edge moves from -10 to 0 and the size is cut to the target's 64 x 32. The row
    // offset of 5 is kept and does not shorten the height. The target has not been created, so the
    // copy has to do that first.
    target->copyFromActiveTarget(-10, 5, 100, 100);
    ASSERT_TRUE(target->isCreated());
    ASSERT_EQ(device->grabs.size(), 1u);
    const RecordedGrab& grab = device->grabs[0];
    // From the active colour target into the texture's colour surface.
    EXPECT_EQ(grab.source, device->getActiveRenderColorSurface(0));
    EXPECT_EQ(grab.destination, target->colorSurface);
    EXPECT_EQ(grab.x, 0);
    EXPECT_EQ(grab.y, 5);
    EXPECT_EQ(grab.width, 64);
    EXPECT_EQ(grab.height, 32);
}

TEST_F(RenderTargetTextureTest, DiscardReachesTheSurfacesOnlyOfACreatedTarget) {
    RenderTargetTexture* target = makeTarget(16, 16);
    target->discardContents();
    EXPECT_TRUE(device->discarded.empty());
    ASSERT_TRUE(target->create());
    // The two arguments pick colour and depth separately, so only the colour surface may appear in
    // the list.
    target->discardContents(true, false);
    EXPECT_EQ(device->discarded, (std::vector<RenderSurfaceHandle>{target->colorSurface}));
}

TEST_F(RenderTargetTextureTest, TheStoredFormRoundTripsAndIsBroughtIntoRangeWhenRead) {
    RenderTargetTexture* source = makeTarget(128, 64, kTextureDimension2D, 2, 1);
    // Written past the setter so that a value out of range reaches the stream; reading must bring
    // it down to 8.
    source->antiAliasing = 16;
    source->sRGB = 1;
    source->settings.filterMode = kTextureFilterPoint;
    DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);
    RenderTargetTexture* read = createRenderTargetTexture(kMemLabelTexture);
    ASSERT_TRUE(readObjectStream(*read, bytes));
    EXPECT_EQ(read->width, 128);
    EXPECT_EQ(read->height, 64);
    EXPECT_EQ(read->format, 2);
    EXPECT_EQ(read->depthKind, 1);
    EXPECT_EQ(read->sRGB, 1);
    EXPECT_EQ(read->antiAliasing, 8);
    EXPECT_EQ(read->settings.filterMode, kTextureFilterPoint);
    EXPECT_FLOAT_EQ(read->texelSize.x, 1.0f / 128.0f);

    RenderTargetTexture* cube = makeTarget(128, 64, kTextureDimensionCube);
    // Called directly, without a stream. A cube needs equal sides, so the height takes the width
    // of 128.
    cube->validateAfterRead();
    EXPECT_EQ(cube->height, 128);
    RenderTargetTexture* odd = makeTarget(100, 64);
    // A width of 100 is not a power of two, so repeat wrapping has to give way to clamping.
    odd->settings.wrapMode = kTextureWrapRepeat;
    odd->validateAfterRead();
    EXPECT_EQ(odd->settings.wrapMode, kTextureWrapClamp);
}

TEST_F(RenderTargetTextureTest, EveryTargetIsOnTheListUntilDestroyed) {
    RenderTargetTexture* target = makeTarget(16, 16);
    // The reference is kept across destroyObject, so the second search sees the list as it is
    // then. That search compares pointer values only and never reads through the destroyed target.
    const auto& all = getAllRenderTargets();
    EXPECT_NE(std::find(all.begin(), all.end(), target), all.end());
    destroyObject(target);
    EXPECT_EQ(std::find(all.begin(), all.end(), target), all.end());
}

TEST_F(RenderTargetTextureTest, TurningAutomaticMipsOffIsRefusedForAMipMappedTargetWithDepth) {
    RenderTargetTexture* target = makeTarget(64, 64);
    target->setUseMipMap(true);
    ASSERT_EQ(target->useMipMap, 1);
    ReportCapture reports;
    // The target has mips and depth, so the request is refused with one report and the flag stays
    // on.
    target->setAutoGenerateMips(false);
    EXPECT_EQ(target->autoGenerateMips, 1);
    EXPECT_EQ(reports.count(), 1u);
    // Without this capability a cube has to ignore the request for mips. Its reports, if any, are
    // not counted.
    getRenderTargetCaps().hasCubeTargetMips = 0;
    RenderTargetTexture* cube = makeTarget(64, 64, kTextureDimensionCube);
    cube->setUseMipMap(true);
    EXPECT_EQ(cube->useMipMap, 0);
}

} // namespace
} // namespace vireo
