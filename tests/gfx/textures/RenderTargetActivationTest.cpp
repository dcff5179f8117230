// Render-target activation, the enabled switch, the pool of temporaries and clearing the current target.
#include "gfx/textures/RenderTargetActivation.h"

#include "gfx/device/GraphicsCaps.h"
#include "support/RenderTargetTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vireo {
namespace {

class RenderTargetActivationTest : public RenderTargetTestWorld {
protected:
    // Reads one component of the device's current viewport: 0 and 1 are its origin, 2 the width
    // and 3 the height.
    int32_t viewport(int32_t index) {
        int32_t v[4];
        device->getViewport(v);
        return v[index];
    }
};

TEST_F(RenderTargetActivationTest, ActivationCreatesTheTargetBindsItAndSetsTheLevelViewport) {
    RenderTargetTexture* target = makeTarget(128, 64);
    // Set before activation, because activation creates the target; without mips the level asked
    // for below would be ignored.
    target->useMipMap = 1;
    EXPECT_TRUE(RenderTargetTexture::setActive(target, 1, -1, 0));
    EXPECT_TRUE(target->isCreated());
    EXPECT_EQ(getActiveRenderTarget(), target);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), target->colorSurface);
    EXPECT_EQ(device->getActiveRenderDepthSurface(), target->depthSurface);
    // Level 1 of 128 x 64 is 64 x 32: the viewport follows the level and not the full target.
    EXPECT_EQ(viewport(2), 64);
    EXPECT_EQ(viewport(3), 32);
    // The same target again changes nothing.
    EXPECT_FALSE(RenderTargetTexture::setActive(target, 1, -1, 0));
    // The back buffer.
    EXPECT_TRUE(RenderTargetTexture::setActive(nullptr, 0, -1, 0));
    // The back buffer is represented by a null active target, while the device still reports a
    // real colour surface for it.
    EXPECT_EQ(getActiveRenderTarget(), nullptr);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), device->getBackBufferColorSurface());
}

TEST_F(RenderTargetActivationTest, AMipLevelIsIgnoredForATargetWithoutMips) {
    RenderTargetTexture* target = makeTarget(128, 64);
    // Emptied so that the first recorded text is the bind made by the activation below.
    device->clearRecordedCalls();
    RenderTargetTexture::setActive(target, 3, -1, 0);
    // The second number in the text is the mip level: 0 although 3 was asked. The viewport also
    // stays at 128 instead of 128 >> 3 = 16.
    EXPECT_EQ(device->getRecordedTexts()[0], "setRenderTargets(1,0,-1,0)");
    EXPECT_EQ(viewport(2), 128);
}

// A level asked beyond the chain is the chain's last; the viewport is that level's size, a side that has
// run out at it being 0.
struct MipClampCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t mip;
};

class RenderTargetMipClamp : public RenderTargetActivationTest,
                             public testing::WithParamInterface<MipClampCase> {};

// Works out the expected level independently of the code under test, then compares the bind and
// the viewport with it. For 256 x 64 and level 20, the last level is 8, since 256 >> 8 is 1 and
// 256 >> 9 is 0; the viewport is then 1 x 0, because 64 >> 8 has run out.
TEST_P(RenderTargetMipClamp, ALevelBeyondTheChainIsTheLastAndItsViewportIsThatLevelsSize) {
    const MipClampCase& c = GetParam();
    int32_t lastLevel = 0;
    // The longer side decides the length of the chain, so 64 x 256 ends at level 8 as well.
    while ((std::max(c.width, c.height) >> (lastLevel + 1)) > 0) {
        ++lastLevel;
    }
    const int32_t level = std::min(c.mip, lastLevel);
    RenderTargetTexture* target = makeTarget(c.width, c.height);
    target->useMipMap = 1;
    device->clearRecordedCalls();
    EXPECT_TRUE(RenderTargetTexture::setActive(target, c.mip, -1, 0));
    EXPECT_EQ(device->getRecordedTexts()[0], "setRenderTargets(1," + std::to_string(level) + ",-1,0)");
    EXPECT_EQ(viewport(0), 0);
    EXPECT_EQ(viewport(1), 0);
    EXPECT_EQ(viewport(2), c.width >> level);
    EXPECT_EQ(viewport(3), c.height >> level);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderTargetMipClamp,
                         testing::Values(MipClampCase{"WideFarBeyondTheChain", 256, 64, 20},
                                         MipClampCase{"TallOneBeyondTheChain", 64, 256, 9},
                                         MipClampCase{"WideAtItsLastLevel", 128, 8, 7},
                                         MipClampCase{"SquareInsideTheChain", 64, 64, 2}),
                         [](const testing::TestParamInfo<MipClampCase>& info) { return info.param.name; });

TEST_F(RenderTargetActivationTest, KeepingTheViewportLeavesItAsItWas) {
    device->setViewport(1, 2, 3, 4);
    // The last argument is a set of flag bits, and bit 0 keeps the viewport. The width stays 3,
    // where a plain activation would make it 128.
    RenderTargetTexture::setActive(makeTarget(128, 64), 0, -1, 1);
    EXPECT_EQ(viewport(2), 3);
}

// The first three switches are inputs, and inverted is the flip state expected of the device at
// the end.
struct FlipCase {
    const char* name;
    bool deviceFlips;
    bool targetFlag;
    bool backBuffer;
    bool inverted;
};

class RenderTargetFlip : public RenderTargetTestWorld, public testing::WithParamInterface<FlipCase> {};

// The flip needs three things together: a device that does not flip render textures itself, a
// target that asks for it, and that target still being the active one. Each case but the second
// breaks one of them.
TEST_P(RenderTargetFlip, TheProjectionIsFlippedOnlyForATargetTheDeviceDoesNotFlipItself) {
    const FlipCase& c = GetParam();
    getRenderTargetCaps().flipsRenderTextures = c.deviceFlips ? 1 : 0;
    RenderTargetTexture* target = makeTarget(32, 32);
    target->invertProjectionWhenActive = c.targetFlag ? 1 : 0;
    RenderTargetTexture::setActive(target, 0, -1, 0);
    // The target was bound first, so in the last case the flip is already on and binding the back
    // buffer has to switch it off again.
    if (c.backBuffer) {
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    }
    EXPECT_EQ(device->isYFlipped(), c.inverted);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderTargetFlip,
                         testing::Values(FlipCase{"DeviceFlipsItself", true, true, false, false},
                                         FlipCase{"TargetAsksForTheFlip", false, true, false, true},
                                         FlipCase{"TargetDoesNotAsk", false, false, false, false},
                                         FlipCase{"BackBufferNeverFlips", false, true, true, false}),
                         [](const testing::TestParamInfo<FlipCase>& info) { return info.param.name; });

TEST_F(RenderTargetActivationTest, LeavingAMultisampledTargetResolvesItAndStayingDoesNot) {
    RenderTargetTexture* multisampled = makeTarget(64, 64);
    // Has to be set before the first activation, which creates the surfaces; the resolve surface
    // asserted below comes from that creation.
    multisampled->antiAliasing = 4;
    RenderTargetTexture::setActive(multisampled, 0, -1, 0);
    ASSERT_NE(multisampled->resolveSurface, nullptr);
    RenderTargetTexture::setActive(multisampled, 0, -1, 0);
    // The second activation found the same target bound, so its contents are not finished yet and
    // nothing is resolved.
    EXPECT_TRUE(device->resolves.empty());
    // Flag bit 1 resolves what is bound even when it stays.
    RenderTargetTexture::setActive(multisampled, 0, -1, 2);
    EXPECT_EQ(device->resolves.size(), 1u);
    // Switching to the back buffer resolves without the flag. This is the second entry, after the
    // one forced above, and it pairs the multisampled surface with the one it resolves into.
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    ASSERT_EQ(device->resolves.size(), 2u);
    EXPECT_EQ(device->resolves[1].first, multisampled->colorSurface);
    EXPECT_EQ(device->resolves[1].second, multisampled->resolveSurface);
}

TEST_F(RenderTargetActivationTest, WithRenderTargetsOffActivationFallsBackToTheBackBuffer) {
    RenderTargetTexture* target = makeTarget(64, 64);
    ASSERT_TRUE(RenderTargetTexture::setActive(target, 0, -1, 0));
    {
        // The scope limits the capture to the switch itself, so reports made by the later calls
        // are not counted.
        ReportCapture reports;
        setRenderTargetsEnabled(false);
        // Released while bound: the back buffer was made the target first, so nothing is reported.
        EXPECT_EQ(reports.count(), 0u);
    }
    // Switching render targets off also releases a target that had already been created, even the
    // bound one.
    EXPECT_FALSE(target->isCreated());
    EXPECT_FALSE(areRenderTargetsAvailable());
    // With the switch off, asking for a target binds the back buffer and leaves the target
    // uncreated.
    RenderTargetTexture::setActive(target, 0, -1, 0);
    EXPECT_FALSE(target->isCreated());
    EXPECT_EQ(getActiveRenderTarget(), nullptr);
    EXPECT_EQ(RenderTargetTexture::ensureCreated(target), nullptr);
    // The pool lends nothing that could only be drawn into the back buffer.
    EXPECT_EQ(getRenderTargetPool()->getTemporary(16, 16, 0, 0, 0, 1, 1), nullptr);
}

TEST_F(RenderTargetActivationTest, ReleasingTheActiveTargetReportsAndUnbindsIt) {
    RenderTargetTexture* target = makeTarget(64, 64);
    RenderTargetTexture::setActive(target, 0, -1, 0);
    // Capturing starts after the activation, so the one report belongs to the release. Compare the
    // enabled switch, which unbinds first and therefore reports nothing.
    ReportCapture reports;
    target->release();
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(getActiveRenderTarget(), nullptr);
    // The back buffer counts as one bound target, so the count falls back to 1 and not to 0.
    EXPECT_EQ(device->activeRenderTargetCount, 1);
}

TEST_F(RenderTargetActivationTest, SeveralColourTargetsAreBoundTogether) {
    RenderTargetTexture* a = makeTarget(32, 32);
    RenderTargetTexture* b = makeTarget(32, 32);
    // Both are created explicitly because the handles are copied into the array below before
    // anything is bound; setRenderTargetsInternal receives surfaces, not just targets.
    ASSERT_TRUE(a->create());
    ASSERT_TRUE(b->create());
    RenderSurfaceHandle colors[2] = {a->colorSurface, b->colorSurface};
    RenderTargetTexture* targets[2] = {a, b};
    // The two arrays run in parallel: colour surface i belongs to target i. The single depth
    // surface is taken from the first target and serves both.
    EXPECT_TRUE(setRenderTargetsInternal(2, colors, a->depthSurface, targets, 0, -1, 0));
    EXPECT_EQ(device->activeRenderTargetCount, 2);
    EXPECT_EQ(device->activeRenderTargets[1], b);
    EXPECT_EQ(device->getActiveRenderColorSurface(1), b->colorSurface);
}

// ---- the pool ----

class RenderTargetPoolTest : public RenderTargetTestWorld {
protected:
    RenderTargetPool& pool() { return *getRenderTargetPool(); }
    // Borrows, activates and hands back one target; returns it.
    RenderTargetTexture* borrowFrame(int32_t width, int32_t height, uint32_t flags = 0) {
        RenderTargetTexture* target = pool().getTemporary(width, height, 2, 0, flags, 1, 1);
        RenderTargetTexture::setActive(target, 0, -1, 0);
        // The back buffer is bound before the target is handed back, so the pool does not receive
        // a target that is still active.
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        pool().releaseTemporary(target);
        // Plays the part of the end of a frame: each collection ages the free targets.
        pool().collectUnused(kTemporaryTargetMaxAge);
        return target;
    }
};

TEST_F(RenderTargetPoolTest, ATargetHandedBackIsReusedAndNoSurfaceIsMadeAfterTheFirstFrame) {
    RenderTargetTexture* first = borrowFrame(256, 128);
    // Counted once the first frame has made its surfaces; a surface made in any of the 100 later
    // frames would change the number.
    const size_t surfacesAfterFirstFrame = device->surfaces.size();
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_EQ(borrowFrame(256, 128), first);
    }
    EXPECT_EQ(device->surfaces.size(), surfacesAfterFirstFrame);
    EXPECT_EQ(pool().getCreatedCount(), 1);
    // The number in the name is that of the target created, and it stays the same however often
    // the target is lent.
    EXPECT_STREQ(first->getName(), "TempBuffer 1");
}

TEST_F(RenderTargetPoolTest, TargetsInUseAreNotLentTwiceAndOtherConfigurationsGetTheirOwn) {
    // Two identical requests with nothing handed back between them have to give two targets.
    RenderTargetTexture* a = pool().getTemporary(64, 32, 2, 0, 0, 1, 1);
    RenderTargetTexture* b = pool().getTemporary(64, 32, 2, 0, 0, 1, 1);
    EXPECT_NE(a, b);
    pool().releaseTemporary(a);
    // Target a is free from here on. Each of these four requests differs from it in one argument,
    // so none may reuse it although it is waiting; the exact request after them gets it back.
    EXPECT_NE(pool().getTemporary(64, 32, 0, 0, 0, 1, 1), a);
    EXPECT_NE(pool().getTemporary(64, 32, 2, 0, 0, 1, 2), a);
    EXPECT_NE(pool().getTemporary(64, 32, 2, 0, kTemporaryTargetDepthOption, 1, 1), a);
    EXPECT_NE(pool().getTemporary(64, 32, 2, 0, 0, 2, 1), a);
    EXPECT_EQ(pool().getTemporary(64, 32, 2, 0, 0, 1, 1), a);
    // Six in use: b, the four targets of the differing requests, and a lent again.
    EXPECT_EQ(pool().getUsedCount(), 6);
}

TEST_F(RenderTargetPoolTest, HandingBackATargetThePoolDidNotLendIsReportedAndIgnored) {
    RenderTargetTexture* own = makeTarget(16, 16);
    RenderTargetTexture* lent = pool().getTemporary(16, 16, 0, 0, 0, 1, 1);
    ReportCapture reports;
    // Two of these four calls are reported: the target the pool never lent and the second return
    // of the same target. Null is accepted silently.
    pool().releaseTemporary(own);
    pool().releaseTemporary(lent);
    pool().releaseTemporary(lent);
    pool().releaseTemporary(nullptr);
    EXPECT_EQ(reports.count(), 2u);
    // The repeated return must not list the target twice, or two later borrowers could be given
    // the same one.
    EXPECT_EQ(pool().getFreeCount(), 1);
}

TEST_F(RenderTargetPoolTest, FreeTargetsAreDestroyedOnceOlderThanTheMaximumAge) {
    RenderTargetTexture* target = pool().getTemporary(16, 16, 0, 0, 0, 1, 1);
    // Kept because the pointer may not be used once the pool has destroyed the target; the lookup
    // by id is what tells whether it still exists.
    const int32_t id = target->getInstanceId();
    pool().releaseTemporary(target);
    // Three collections bring the age to the maximum of 3, which is still allowed. The fourth
    // makes the target older than that and destroys it.
    for (int32_t frame = 0; frame < 3; ++frame) {
        pool().collectUnused(3);
    }
    EXPECT_NE(findObjectByInstanceId(id), nullptr);
    pool().collectUnused(3);
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    EXPECT_EQ(pool().getFreeCount(), 0);
    // Age 0 destroys every free target at once; targets in use stay.
    RenderTargetTexture* used = pool().getTemporary(16, 16, 0, 0, 0, 1, 1);
    // Borrowed and returned at once, which leaves one free target beside the one in use.
    pool().releaseTemporary(pool().getTemporary(32, 32, 0, 0, 0, 1, 1));
    pool().collectUnused(0);
    EXPECT_EQ(pool().getFreeCount(), 0);
    EXPECT_EQ(pool().getUsedCount(), 1);
    EXPECT_NE(findObjectByInstanceId(used->getInstanceId()), nullptr);
}

TEST_F(RenderTargetPoolTest, AFreeTargetDestroyedElsewhereIsSkipped) {
    RenderTargetTexture* target = pool().getTemporary(16, 16, 0, 0, 0, 1, 1);
    pool().releaseTemporary(target);
    // Destroyed behind the pool's back while listed as free, so the pool has to notice that the
    // object is gone before lending it.
    destroyObject(target);
    RenderTargetTexture* fresh = pool().getTemporary(16, 16, 0, 0, 0, 1, 1);
    ASSERT_NE(fresh, nullptr);
    // The count is the evidence here, as a new object could land at the old address and make a
    // pointer comparison misleading.
    EXPECT_EQ(pool().getCreatedCount(), 2);
}

TEST_F(RenderTargetPoolTest, AReusedTargetAskedToDiscardHasItsContentsDiscarded) {
    RenderTargetTexture* target = borrowFrame(32, 32);
    // Drops what the first frame recorded, so that an entry found below comes from the second
    // request.
    device->discarded.clear();
    RenderTargetTexture* again = pool().getTemporary(32, 32, 2, 0, kTemporaryTargetDiscard, 1, 1);
    // The first request did not carry the discard flag, yet the target matches: unlike the depth
    // option, this flag is not part of the configuration compared.
    EXPECT_EQ(again, target);
    EXPECT_EQ(again->discardOnReuse, 1);
    EXPECT_FALSE(device->discarded.empty());
}

// Stands in for the camera hook: origin 10, 20 and size 800 x 600. The origin is not zero, so a
// mix-up of position and size would show in the expected values.
bool poolTestCameraRect(int32_t out[4]) {
    out[0] = 10;
    out[1] = 20;
    out[2] = 800;
    out[3] = 600;
    return true;
}

struct TemporarySizeCase {
    const char* name;
    int32_t width, height;
    uint32_t flags;
    int32_t antiAliasing;
    bool withCamera;
    int32_t expectedWidth, expectedHeight; // 0: no target
};

class RenderTargetPoolSize : public RenderTargetTestWorld,
                             public testing::WithParamInterface<TemporarySizeCase> {};

// Two positive sides are used as given. If either is zero or negative, both come from the camera:
// 0 and -1 mean its full side, and -n divides it, so -2 and -4 give 800 / 2 = 400 and 600 / 4 =
// 150. A positive side beside a negative one is dropped: 512 and -2 give 800 x 300.
TEST_P(RenderTargetPoolSize, TemporarySizesComeFromTheRequestOrTheCurrentCamera) {
    const TemporarySizeCase& c = GetParam();
    // Installed just for the cases that ask for it; without a camera, a size to be derived has no
    // source and the request gives no target.
    if (c.withCamera) {
        RenderTargetCameraHooks hooks;
        hooks.currentCameraPixelRect = poolTestCameraRect;
        setRenderTargetCameraHooks(hooks);
    }
    RenderTargetTexture* target =
        getRenderTargetPool()->getTemporary(c.width, c.height, 0, 0, c.flags, 1, c.antiAliasing);
    // Refused requests: no camera, an anti-aliasing of 3, and cubes whose sides are derived,
    // unequal or not a power of two.
    if (c.expectedWidth == 0) {
        EXPECT_EQ(target, nullptr);
        return;
    }
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width, c.expectedWidth);
    EXPECT_EQ(target->height, c.expectedHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTargetPoolSize,
    testing::Values(TemporarySizeCase{"Given", 100, 50, 0, 1, false, 100, 50},
                    TemporarySizeCase{"CameraSize", 0, -1, 0, 1, true, 800, 600},
                    TemporarySizeCase{"CameraSizeDivided", -2, -4, 0, 1, true, 400, 150},
                    TemporarySizeCase{"OneSideGivenTakesTheCamerasSide", -1, 32, 0, 1, true, 800, 600},
                    TemporarySizeCase{"GivenWidthWithDividedHeight", 512, -2, 0, 1, true, 800, 300},
                    TemporarySizeCase{"NoCamera", -1, -1, 0, 1, false, 0, 0},
                    TemporarySizeCase{"DerivedCube", -1, -1, kTemporaryTargetCube, 1, true, 0, 0},
                    TemporarySizeCase{"UnequalCube", 64, 32, kTemporaryTargetCube, 1, false, 0, 0},
                    TemporarySizeCase{"NonPowerOfTwoCube", 48, 48, kTemporaryTargetCube, 1, false, 0, 0},
                    TemporarySizeCase{"Cube", 64, 64, kTemporaryTargetCube, 1, false, 64, 64},
                    TemporarySizeCase{"BadAntiAliasing", 64, 64, 0, 3, false, 0, 0}),
    [](const testing::TestParamInfo<TemporarySizeCase>& info) { return info.param.name; });

TEST_F(RenderTargetPoolTest, DestroyingThePoolDestroysItsTargetsLentOrFree) {
    RenderTargetTexture* used = pool().getTemporary(16, 16, 0, 0, 0, 1, 1);
    RenderTargetTexture* free = pool().getTemporary(32, 32, 0, 0, 0, 1, 1);
    // Both ids are read while the targets are alive, since destroyAll deletes the lent one too and
    // leaves both pointers dangling.
    const int32_t usedId = used->getInstanceId();
    const int32_t freeId = free->getInstanceId();
    pool().releaseTemporary(free);
    pool().destroyAll();
    EXPECT_EQ(findObjectByInstanceId(usedId), nullptr);
    EXPECT_EQ(findObjectByInstanceId(freeId), nullptr);
    EXPECT_EQ(pool().getUsedCount() + pool().getFreeCount(), 0);
}

// ---- clearing ----

int32_t g_clearPassCount = 8;
// The clear hooks are plain functions that cannot capture anything, so the pass count they report
// and the passes they receive live in globals. Each test has to set the count it needs.
std::vector<int32_t> g_appliedClearPasses;

int32_t clearTestPassCount() {
    return g_clearPassCount;
}
void clearTestApplyPass(int32_t pass) {
    g_appliedClearPasses.push_back(pass);
}

// The first five fields set up the device and the request; the last two say which of the two ways
// of clearing is expected, if either.
struct ClearCase {
    const char* name;
    int32_t viewport[4];
    bool clearsWithinViewport;
    bool withShader;
    int32_t passCount;
    uint32_t flags;
    bool deviceClear;
    int32_t drawnPass; // -1: no drawn clear
};

class RenderTargetClear : public RenderTargetTestWorld, public testing::WithParamInterface<ClearCase> {};

// Drawing replaces the device clear when the viewport covers part of the target, the device cannot
// confine a clear to it, and a shader is set. The flags then pick the pass: flags 3 draw pass 3.
// With seven passes instead of eight, neither kind of clear happens.
TEST_P(RenderTargetClear, APartialViewportIsClearedByDrawingWhereTheDeviceWouldClearEverything) {
    const ClearCase& c = GetParam();
    g_clearPassCount = c.passCount;
    // Passes recorded by an earlier case would otherwise still be in the list.
    g_appliedClearPasses.clear();
    getRenderTargetCaps().clearsWithinViewport = c.clearsWithinViewport ? 1 : 0;
    if (c.withShader) {
        setClearShaderHooks(ClearShaderHooks{clearTestPassCount, clearTestApplyPass});
    }
    device->setViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    // Comes after the viewport is set, so the names examined below are those of calls made by the
    // clear.
    device->clearRecordedCalls();
    clearRenderTarget(c.flags, ColorRGBA{0.25f, 0.5f, 0.75f, 1.0f}, 1.0f, 0);
    const std::vector<std::string> names = device->getRecordedNames();
    const bool cleared = std::find(names.begin(), names.end(), "clear") != names.end();
    EXPECT_EQ(cleared, c.deviceClear);
    if (c.drawnPass < 0) {
        EXPECT_TRUE(g_appliedClearPasses.empty());
        EXPECT_TRUE(device->vertices.empty());
        return;
    }
    // Compares the whole list, so a second pass would fail as well as a wrong one.
    EXPECT_EQ(g_appliedClearPasses, (std::vector<int32_t>{c.drawnPass}));
    // The clear is one quad, and its third corner lies at (1, 1).
    ASSERT_EQ(device->vertices.size(), 4u);
    EXPECT_FLOAT_EQ(device->vertices[2].x, 1.0f);
    EXPECT_FLOAT_EQ(device->vertices[2].y, 1.0f);
    // One colour is set for the whole quad; its green of 0.5 differs from the other channels, so
    // swapped channels would be caught.
    ASSERT_EQ(device->immediateColors.size(), 1u);
    EXPECT_FLOAT_EQ(device->immediateColors[0].g, 0.5f);
    // The matrices and the sRGB-write state are as before.
    EXPECT_FALSE(device->getSRGBWrite());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTargetClear,
    testing::Values(ClearCase{"WholeTarget", {0, 0, 640, 480}, false, true, 8, 7, true, -1},
                    ClearCase{"PartialDrawsPassOfTheFlags", {0, 0, 320, 480}, false, true, 8, 3, false, 3},
                    ClearCase{"DeviceClearsWithinViewport", {0, 0, 320, 480}, true, true, 8, 3, true, -1},
                    ClearCase{"SevenPassesDrawNothing", {0, 0, 320, 480}, false, true, 7, 3, false, -1},
                    ClearCase{"NoShaderUsesTheDeviceClear", {0, 0, 320, 480}, false, false, 8, 3, true, -1}),
    [](const testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

TEST_F(RenderTargetActivationTest, TheDrawnClearPutsTheMatricesBack) {
    // Calls the drawn clear directly, without the choice that clearRenderTarget makes from the
    // viewport and the caps.
    setClearShaderHooks(ClearShaderHooks{clearTestPassCount, clearTestApplyPass});
    g_clearPassCount = 8;
    Matrix4x4 projection;
    // A perspective matrix and sRGB writing switched on are used so that restoring the earlier
    // state can be told from resetting it to identity and off.
    projection.setPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    device->setProjectionMatrix(projection);
    device->setSRGBWrite(true);
    device->setViewport(0, 0, 10, 10);
    clearWithShader(1, ColorRGBA{0, 0, 0, 1}, 1.0f, 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(device->getProjectionMatrix()->m[i], projection.m[i]);
    }
    EXPECT_TRUE(device->getSRGBWrite());
}

} // namespace
} // namespace vireo
