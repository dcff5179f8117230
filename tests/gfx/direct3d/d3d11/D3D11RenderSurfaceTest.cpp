// Direct3D 11 render surfaces made through the device: a colour and a depth surface of a render texture
// (its texture adopted under its id, bound once for a repeated binding, its contents cleared and read
// back), and destroying a bound colour or depth surface (reported, the back buffer bound in its place,
// nothing left behind). The frame statistics count each change of targets to others than the back buffer.
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "host/HostTestSupport.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

using namespace host;

// Makes a 16 by 8 colour and depth surface through the device, binds them and compares the
// context's bindings with the views of the back buffer. Most checks rest on three sources: the
// host's call counts, the error texts gathered by the capture, and the context's current bindings.
// A surface should be unbound before it is destroyed, so tests that expect no report bind the
// eye's surfaces first. Destroying a surface while it is bound is the subject of a test of its
// own.
class D3D11RenderSurfaceTest : public D3D11DeviceFixture {
protected:
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well. The colour surface gets a texture id of its own, under which its texture can
    // be found later, while the depth surface is made with id 0.
    void makeSurfaces() {
        colorId = device->createTextureId();
        device->createRenderColorSurface(color, colorId, 16, 8, 1, 1, 0, kD3D11SurfaceDimension2D, 0);
        device->createRenderDepthSurface(depth, 0, 16, 8, 1, kD3D11SurfaceDimension2D, kD3D11Depth24Stencil8,
                                         0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
    }
    void bindSurfaces() {
        RenderSurfaceHandle colors[1] = {color};
        device->setRenderTargetsWithoutFlags(1, colors, depth, 0, -1);
    }
    ID3D11RenderTargetView* boundView() const { return context->bindings().renderTargets[0]; }
    // The back buffer's view is asked for anew at each call, and it is what boundView must equal
    // once the device has fallen back.
    ID3D11RenderTargetView* backBufferView() const { return getEngineColorSurface(0)->findView(0); }

    HostTestCapture capture;
    TextureId colorId = 0;
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
};

TEST_F(D3D11RenderSurfaceTest, ARenderTextureIsAdoptedBoundOnceClearedAndReadBack) {
    ASSERT_NO_FATAL_FAILURE(makeSurfaces());
    ASSERT_NE(findD3D11TextureRecord(colorId), nullptr);
    EXPECT_EQ(device->getNativeTexture(colorId), static_cast<D3D11ColorSurface*>(color)->texture);
    const uint64_t before = d3d11CallCount(D3D11Call::OMSetRenderTargets);
    bindSurfaces();
    // The repeated call is deliberate: it names the same targets and must not lead to a second
    // OMSetRenderTargets.
    bindSurfaces();
    EXPECT_EQ(d3d11CallCount(D3D11Call::OMSetRenderTargets) - before, 1u) << "the same targets bind once";
    EXPECT_EQ(device->getActiveTargetWidth(), 16);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), color);
    device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    uint8_t pixel[4] = {};
    // Position (15, 7) is the last pixel of a 16 by 8 surface, so the clear has to have reached
    // the far corner. Blue was cleared to 1.0 and is read as 255 at index 2, with red 0 at index
    // 0.
    ASSERT_TRUE(device->readPixels(15, 7, 1, 1, pixel));
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
    // Binding the eye's surfaces first releases the texture's targets, which is why the
    // destructions below must report nothing.
    bindEyeRenderSurfaces(0);
    // The handle is passed by address so that the device can set it to null.
    device->destroyRenderSurface(&color);
    device->destroyRenderSurface(&depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(findD3D11TextureRecord(colorId), nullptr) << "the record goes with the surface";
    EXPECT_EQ(capture.errors("is destroyed while it is bound"), 0);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11RenderSurfaceTest, DestroyingABoundSurfaceReportsItAndBindsTheBackBuffer) {
    ASSERT_NO_FATAL_FAILURE(makeSurfaces());
    bindSurfaces();
    ASSERT_NE(boundView(), backBufferView());
    // Only the depth surface is destroyed, yet the colour target bound with it has to go too: both
    // are replaced by the back buffer's pair.
    device->destroyRenderSurface(&depth);
    EXPECT_EQ(capture.errors("is destroyed while it is bound"), 1);
    EXPECT_EQ(boundView(), backBufferView()) << "the back buffer stands in for the destroyed depth's targets";
    EXPECT_EQ(context->bindings().depthStencil, getD3D11Runtime().depthSurface[0].depthView);
    // The colour surface outlived the depth surface, so it can be bound again, this time to be
    // destroyed itself.
    bindSurfaces();
    device->destroyRenderSurface(&color);
    // The capture keeps counting over the whole test, so the second report brings the total to 2.
    EXPECT_EQ(capture.errors("is destroyed while it is bound"), 2);
    EXPECT_EQ(boundView(), backBufferView());
    // The width has to follow the fallback: 160 is the back buffer's, where the destroyed surface
    // had 16.
    EXPECT_EQ(device->getActiveTargetWidth(), 160);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11RenderSurfaceTest, AMultisampledSurfaceResolvesOntoOneOfItsSizeAndMismatchesAreReported) {
    // Bit n of this mask stands for n samples, so 1u << 4 lets the host accept four. It has to be
    // set before the four-sample surface is made.
    getD3D11HostConfig().adapters[0].multisampleCounts = 1u << 4;
    RenderSurfaceHandle multi = nullptr;
    RenderSurfaceHandle single = nullptr;
    RenderSurfaceHandle other = nullptr;
    device->createRenderColorSurface(multi, 0, 16, 8, 4, 1, 0, kD3D11SurfaceDimension2D, 0);
    device->createRenderColorSurface(single, device->createTextureId(), 16, 8, 1, 1, 0,
                                     kD3D11SurfaceDimension2D, 0);
    device->createRenderColorSurface(other, 0, 8, 8, 1, 1, 0, kD3D11SurfaceDimension2D, 0);
    ASSERT_NE(multi, nullptr);
    ASSERT_NE(single, nullptr);
    const uint64_t resolves = d3d11CallCount(D3D11Call::ResolveSubresource);
    device->resolveColorSurface(multi, single);
    EXPECT_EQ(d3d11CallCount(D3D11Call::ResolveSubresource), resolves + 1);
    const uint64_t copies = d3d11CallCount(D3D11Call::CopyResource);
    // Neither surface is multisampled, so the CopyResource count is the one watched: widths of 16
    // and 8 must end in a report with no copy issued.
    device->resolveColorSurface(single, other);
    EXPECT_EQ(capture.errors("surfaces of different sizes cannot be resolved"), 1);
    EXPECT_EQ(d3d11CallCount(D3D11Call::CopyResource), copies);
    // A null source must be reported like any other misuse instead of being followed.
    device->resolveColorSurface(nullptr, single);
    EXPECT_EQ(capture.errors("only surfaces that were made can be resolved"), 1);
    for (RenderSurfaceHandle* surface : {&multi, &single, &other}) {
        device->destroyRenderSurface(surface);
    }
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// The targets a step of the statistics test binds: the render texture's colour and depth, its depth alone,
// the back buffer's real surfaces or its placeholder records.
enum class TargetsStep { Texture, DepthAlone, BackBuffer, BackBufferPlaceholder };

TEST_F(D3D11RenderSurfaceTest, TheFrameStatisticsCountEachChangeOfTargetsToOthersThanTheBackBuffer) {
    ASSERT_NO_FATAL_FAILURE(makeSurfaces());
    // The walk starts from the back buffer, matching the initial value of bound below. Otherwise
    // the first step's count would depend on what was bound before.
    bindEyeRenderSurfaces(0);
    // The expected count runs 1, 1, 1, 2, 3, 3, 3, 4. Repeated steps add nothing, nor do the two
    // returns to the back buffer, while going from the texture to its depth alone does count.
    const TargetsStep steps[] = {TargetsStep::Texture,
                                 TargetsStep::Texture,
                                 TargetsStep::BackBuffer,
                                 TargetsStep::Texture,
                                 TargetsStep::DepthAlone,
                                 TargetsStep::DepthAlone,
                                 TargetsStep::BackBufferPlaceholder,
                                 TargetsStep::Texture};
    const auto bind = [&](TargetsStep step) {
        RenderSurfaceHandle colors[1] = {color};
        switch (step) {
        case TargetsStep::Texture:
            device->setRenderTargetsWithoutFlags(1, colors, depth, 0, -1);
            break;
        // The count of 0 leaves the colour target out although the array still holds one, so only
        // the depth surface differs from no binding at all.
        case TargetsStep::DepthAlone:
            device->setRenderTargetsWithoutFlags(0, colors, depth, 0, -1);
            break;
        case TargetsStep::BackBuffer:
            bindEyeRenderSurfaces(0);
            break;
        // The placeholder records pass through the ordinary setter, and the device has to
        // recognise them as the back buffer for the step not to count.
        case TargetsStep::BackBufferPlaceholder:
            colors[0] = getD3D11BackBufferColorRecord();
            device->setRenderTargetsWithoutFlags(1, colors, getD3D11BackBufferDepthRecord(), 0, -1);
            break;
        }
    };
    device->beginFrameStats();
    // A step changes the targets when it binds others than the last step did; it counts unless it goes
    // back to the back buffer.
    int32_t expected = 0;
    TargetsStep bound = TargetsStep::BackBuffer;
    for (const TargetsStep step : steps) {
        bind(step);
        const bool backBuffer = step == TargetsStep::BackBuffer || step == TargetsStep::BackBufferPlaceholder;
        expected += step != bound && !backBuffer ? 1 : 0;
        bound = step;
        EXPECT_EQ(device->getFrameStats().renderTargetChanges, expected) << "step " << static_cast<int>(step);
    }
    // Guards against a step list that never changes targets, which would let the loop pass with
    // zeros alone.
    EXPECT_GT(expected, 0);
    device->endFrameStats();
    // Without statistics running nothing is counted.
    bind(TargetsStep::BackBuffer);
    // Going from the back buffer to the texture would add one if the statistics were running. The
    // total must stay at its last value until it is reset.
    bind(TargetsStep::Texture);
    EXPECT_EQ(device->getFrameStats().renderTargetChanges, expected);
    device->resetFrameStats();
    EXPECT_EQ(device->getFrameStats().renderTargetChanges, 0);
    bindEyeRenderSurfaces(0);
    device->destroyRenderSurface(&color);
    device->destroyRenderSurface(&depth);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
