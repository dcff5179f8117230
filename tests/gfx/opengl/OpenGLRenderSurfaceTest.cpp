// The desktop OpenGL device's render surfaces on Mesa: rendering into a texture and drawing with it,
// resolving a multisampled surface, grabbing the back buffer into a texture, reading back into an image at
// an offset, and the refusals (a read-back outside the bound surface, a resolve of a depth surface). The
// frame statistics count every change of the bound targets, the back buffer's included.
#include "gfx/images/ImageView.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlRenderSurface.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "support/RenderTargetChangeSteps.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

// Drives a live device through its render-surface calls and checks each outcome by exact pixel
// values, by counts of GL calls or by the answer a refused call gives. A common fixture holds the
// surface handles the tests fill in and destroys those still set before the device goes. Reads
// take whichever surface is bound, so a test binds a target, draws or copies, then binds the
// surface it wants to inspect. Tests that count calls install and reset the counter after their
// set-up, which keeps the set-up's own calls out of the figures. Row 0 of the pixels read is the
// bottom row.
constexpr int32_t kSurfaceSize = 16;

} // namespace

class OpenGLRenderSurfaceTest : public OpenGLDeviceFixture {
protected:
    // The surfaces go first because destroying them needs the device, which the base class takes
    // down. A handle that is still null was not created, or was already destroyed by its test, and
    // is skipped.
    void TearDown() override {
        for (RenderSurfaceHandle* surface : {&color, &depth, &resolved, &other}) {
            if (*surface != nullptr) {
                device->destroyRenderSurface(surface);
            }
        }
        OpenGLDeviceFixture::TearDown();
    }

    // A colour surface of format 0 with a texture, bound with a depth surface.
    void makeTextureTarget() {
        // Both surfaces are single-sampled and of the same size, so they can be bound together.
        // The ASSERTs need a void function and leave only this helper, not the test that called
        // it.
        colorTexture = device->createTextureId();
        device->createRenderColorSurface(color, colorTexture, kSurfaceSize, kSurfaceSize, 1, 0, 0, 2, 0);
        device->createRenderDepthSurface(depth, 0, kSurfaceSize, kSurfaceSize, 1, 0, 2, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
    }

    // The viewport is set along with the targets because a test may have left it at the 16 by 16
    // size of a surface, and a quad would then cover just a corner of the window.
    void bindBackBuffer() {
        RenderSurfaceHandle back = device->getBackBufferColorSurface();
        device->setRenderTargets(1, &back, device->getBackBufferDepthSurface(), 0, 0, 0);
        device->setViewport(0, 0, kWidth, kHeight);
    }

    // The surface's pixels while it is bound.
    std::vector<Rgba> readSurface() {
        // The bound surface must be at least kSurfaceSize on each side, since a larger read is
        // refused. A refused read is recorded by an EXPECT, as an ASSERT cannot be used in a
        // function that returns a value, and the caller then gets value-initialised pixels.
        std::vector<Rgba> pixels(static_cast<size_t>(kSurfaceSize * kSurfaceSize));
        EXPECT_TRUE(device->readPixels(0, 0, kSurfaceSize, kSurfaceSize, pixels.data()));
        return pixels;
    }

    TextureId colorTexture = 0;
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
    RenderSurfaceHandle resolved = nullptr;
    RenderSurfaceHandle other = nullptr;
};

TEST_F(OpenGLRenderSurfaceTest, WhatIsRenderedIntoATextureIsWhatAQuadSamplesFromIt) {
    makeTextureTarget();
    device->setRenderTargets(1, &color, depth, 0, 0, 0);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), color);
    device->setViewport(0, 0, kSurfaceSize, kSurfaceSize);
    device->clear(kClearColor | kClearDepth, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    // The lower half of the texture red.
    device->immediateBegin(2);
    device->immediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    // In clip space y runs from -1 to 0 here, which is rows 0 to 7 of the 16; rows 8 to 15 keep
    // the blue of the clear.
    device->immediateVertex(-1.0f, -1.0f, 0.0f);
    device->immediateVertex(1.0f, -1.0f, 0.0f);
    device->immediateVertex(1.0f, 0.0f, 0.0f);
    device->immediateVertex(-1.0f, 0.0f, 0.0f);
    device->immediateEnd();

    bindBackBuffer();
    // Transparent black is neither of the expected colours, so a pixel the quad misses or a
    // texture that samples as empty shows up as a mismatch.
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    device->setTextureParams(colorTexture, 2, 0, 1, 1, false, 0);
    device->setTexture(2, 0, 0, colorTexture, 2, 0.0f);
    glDevice().applyTextureEnvironment(0, 0x01010000u, 0x01010000u);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    const std::vector<Rgba> screen = readBack();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The texture is stretched over the window, so its red rows fill the lower half of the
            // screen. A vertical flip between rendering and sampling would swap the two colours.
            const Rgba expected = y < kHeight / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
            ASSERT_EQ(pixelAt(screen, x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(OpenGLRenderSurfaceTest, BindingTheSameTargetsAgainReachesNoDriver) {
    makeTextureTarget();
    device->setRenderTargets(1, &color, depth, 0, 0, 0);
    // The counter starts after the first bind, so the total covers the repeated bind alone and
    // must be zero for calls of every name.
    installGlCallCounter();
    resetGlCallCounts();
    device->setRenderTargets(1, &color, depth, 0, 0, 0);
    EXPECT_EQ(getGlCallCount(), 0u);
}

TEST_F(OpenGLRenderSurfaceTest, TheFrameStatisticsCountEveryChangeOfTargets) {
    makeTextureTarget();
    // The second colour surface shares the depth surface with the first, so a step from one
    // texture to the other changes the colour target and nothing else.
    device->createRenderColorSurface(other, device->createTextureId(), kSurfaceSize, kSurfaceSize, 1, 0, 0, 2,
                                     0);
    ASSERT_NE(other, nullptr);
    expectRenderTargetChangesCounted(*device, true, [&](RenderTargetStep step) {
        switch (step) {
        case RenderTargetStep::Texture:
            device->setRenderTargets(1, &color, depth, 0, 0, 0);
            break;
        case RenderTargetStep::OtherTexture:
            device->setRenderTargets(1, &other, depth, 0, 0, 0);
            break;
        case RenderTargetStep::BackBuffer:
            bindBackBuffer();
            break;
        }
    });
}

TEST_F(OpenGLRenderSurfaceTest, AResolvedMultisampledSurfaceHoldsItsClearAndItsTriangle) {
    ASSERT_TRUE(getGlCapabilities().hasMultisampleRenderTargets);
    // Four samples and texture id 0: this surface has no texture to sample, so its content is
    // reached by resolving it into the single-sampled surface made below.
    device->createRenderColorSurface(color, 0, kSurfaceSize, kSurfaceSize, 4, 0, 0, 2, 0);
    ASSERT_NE(color, nullptr);
    const TextureId resolvedTexture = device->createTextureId();
    device->createRenderColorSurface(resolved, resolvedTexture, kSurfaceSize, kSurfaceSize, 1, 0, 0, 2, 0);
    device->setRenderTargets(1, &color, nullptr, 0, 0, 0);
    device->setViewport(0, 0, kSurfaceSize, kSurfaceSize);
    device->clear(kClearColor, ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    // The left half white: its edge runs between sample columns, so no pixel is partly covered.
    device->immediateBegin(2);
    device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device->immediateVertex(-1.0f, -1.0f, 0.0f);
    device->immediateVertex(0.0f, -1.0f, 0.0f);
    device->immediateVertex(0.0f, 1.0f, 0.0f);
    device->immediateVertex(-1.0f, 1.0f, 0.0f);
    device->immediateEnd();
    device->resolveColorSurface(color, resolved);
    // The resolve does not make its destination the bound target as far as the read is concerned;
    // readSurface needs the resolved surface bound explicitly.
    device->setRenderTargets(1, &resolved, nullptr, 0, 0, 0);
    const std::vector<Rgba> pixels = readSurface();
    for (int y = 0; y < kSurfaceSize; ++y) {
        for (int x = 0; x < kSurfaceSize; ++x) {
            const Rgba expected = x < kSurfaceSize / 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 255, 0, 255};
            ASSERT_EQ(pixels[static_cast<size_t>(y * kSurfaceSize + x)], expected) << x << ", " << y;
        }
    }
}

// The window's framebuffer object is grabbed by a blit when the driver has blits, else by a copy; both
// place the rectangle at the texture's origin.
class OpenGLBackBufferGrabTest : public OpenGLRenderSurfaceTest, public testing::WithParamInterface<bool> {};

TEST_P(OpenGLBackBufferGrabTest, AGrabOfTheBackBufferCopiesItsRectangleToTheTexturesOrigin) {
    // The flag picks the path under test. Only EXPECTs stand between this line and the one that
    // sets it back to 1, so a failed check cannot leave it cleared for the rest of the test.
    getGlCapabilities().hasFramebufferBlit = GetParam() ? 1 : 0;
    device->clear(kClearColor, ColorRGBA{1.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    device->setScissorRect(20, 10, 8, 8);
    device->clear(kClearColor, ColorRGBA{0.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    // The scissor must be off before the grab: glBlitFramebuffer obeys the scissor test, and the
    // copied area would be cut down to the cyan square.
    device->disableScissor();
    const TextureId grabbed = device->createTextureId();
    device->createRenderColorSurface(color, grabbed, kSurfaceSize, kSurfaceSize, 1, 0, 0, 2, 0);
    // The rectangle (16, 6) to (32, 22): the cyan square lies at (4, 4) to (12, 12) in it.
    installGlCallCounter();
    resetGlCallCounts();
    device->grabIntoRenderTexture(device->getBackBufferColorSurface(), color, 16, 6, kSurfaceSize,
                                  kSurfaceSize);
    // Exactly one of the two calls is expected, once, which proves that the flag chose the path
    // and that the other was not run as well.
    EXPECT_EQ(getGlCallCount("glBlitFramebuffer"), GetParam() ? 1u : 0u);
    EXPECT_EQ(getGlCallCount("glCopyTexSubImage2D"), GetParam() ? 0u : 1u);
    removeGlCallCounter();
    getGlCapabilities().hasFramebufferBlit = 1;
    device->setRenderTargets(1, &color, nullptr, 0, 0, 0);
    const std::vector<Rgba> pixels = readSurface();
    for (int y = 0; y < kSurfaceSize; ++y) {
        for (int x = 0; x < kSurfaceSize; ++x) {
            // The square's window position less the grab's origin: 20 - 16 = 4 and 10 - 6 = 4,
            // each 8 pixels long, so it ends before 12.
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            const Rgba expected = inside ? Rgba{0, 255, 255, 255} : Rgba{255, 0, 255, 255};
            ASSERT_EQ(pixels[static_cast<size_t>(y * kSurfaceSize + x)], expected) << x << ", " << y;
        }
    }
}

// testing::Bool() runs the grab with false, the copy, and with true, the blit.
INSTANTIATE_TEST_SUITE_P(BlitOrCopy, OpenGLBackBufferGrabTest, testing::Bool());

TEST_F(OpenGLRenderSurfaceTest, TheOffscreenBackBufferIsReadThroughABlitAndRefusedWithoutOne) {
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    device->setScissorRect(10, 5, 4, 3);
    device->clear(kClearColor, ColorRGBA{1.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    device->disableScissor();
    // The fill differs from both the black and the yellow expected below, so a pixel the read
    // leaves unwritten is caught.
    std::vector<Rgba> pixels(6 * 5, Rgba{1, 2, 3, 4});
    installGlCallCounter();
    resetGlCallCounts();
    ASSERT_TRUE(device->readPixels(9, 4, 6, 5, pixels.data()));
    EXPECT_EQ(getGlCallCount("glBlitFramebuffer"), 1u);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The read starts one pixel left of and below the 4 by 3 yellow square, at (9, 4)
            // against (10, 5). The square therefore takes columns 1 to 4 and rows 1 to 3, with a
            // black border all round that exposes a shift by one in any direction.
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            const Rgba expected = inside ? Rgba{255, 255, 0, 255} : Rgba{0, 0, 0, 255};
            ASSERT_EQ(pixels[static_cast<size_t>(y * 6 + x)], expected) << x << ", " << y;
        }
    }
    // The flag is cleared only after the last ASSERT, so the line that restores it is always
    // reached. A refused read must return false and leave the caller's first pixel as it was.
    getGlCapabilities().hasFramebufferBlit = 0;
    std::vector<Rgba> untouched(4, Rgba{1, 2, 3, 4});
    EXPECT_FALSE(device->readPixels(0, 0, 2, 2, untouched.data()));
    EXPECT_EQ(untouched[0], (Rgba{1, 2, 3, 4}));
    getGlCapabilities().hasFramebufferBlit = 1;
}

TEST_F(OpenGLRenderSurfaceTest, AReadBackIntoAnRgbImageWritesAtItsDestinationColumn) {
    device->clear(kClearColor, ColorRGBA{0.2f, 0.4f, 0.6f, 1.0f}, 1.0f, 0);
    ImageView image;
    image.initWithStorage(32, 4, kTextureFormatR8G8B8);
    ASSERT_NE(image.data, nullptr);
    // Filling by pitch rather than by width covers any padding of the rows too. The value 7
    // differs from the three channel values expected, 51, 102 and 153.
    for (int32_t i = 0; i < image.pitch * image.height; ++i) {
        image.data[i] = 7;
    }
    EXPECT_TRUE(device->readbackImage(0, 0, 4, 2, &image, 10, 1));
    const uint8_t* row = image.data + image.pitch;
    // Destination column 10 starts at byte 10 * 3 = 30 of row 1, and four pixels take bytes 30 to
    // 41. Bytes 29 and 42 must keep their 7, so the write neither starts early nor runs on as
    // four-byte pixels would.
    EXPECT_EQ(row[29], 7);
    EXPECT_EQ(row[30], unorm8(0.2f));
    EXPECT_EQ(row[31], unorm8(0.4f));
    EXPECT_EQ(row[32], unorm8(0.6f));
    EXPECT_EQ(row[30 + 4 * 3], 7);
    // A rectangle that does not fit the image, and a format the device does not read, are refused.
    EXPECT_FALSE(device->readbackImage(0, 0, 30, 2, &image, 10, 1));
    ImageView floats;
    floats.initWithStorage(4, 4, kTextureFormatA32R32G32B32Float);
    // The rectangle fills this image exactly, which leaves the format as the reason for the
    // refusal.
    EXPECT_FALSE(device->readbackImage(0, 0, 4, 4, &floats, 0, 0));
    image.releaseStorage();
    floats.releaseStorage();
}

TEST_F(OpenGLRenderSurfaceTest, AReadBackOutsideTheBoundSurfaceIsRefused) {
    makeTextureTarget();
    device->setRenderTargets(1, &color, depth, 0, 0, 0);
    std::vector<Rgba> pixels(static_cast<size_t>(kWidth * kHeight));
    // One column too many, 17 against 16, is enough for a refusal. The buffer is sized for the
    // window, so the bound surface sets the limit and not the window; the next read shows that the
    // full 16 by 16 is still accepted.
    EXPECT_FALSE(device->readPixels(0, 0, kSurfaceSize + 1, 4, pixels.data()));
    EXPECT_TRUE(device->readPixels(0, 0, kSurfaceSize, kSurfaceSize, pixels.data()));
}

TEST_F(OpenGLRenderSurfaceTest, DestroyingTheBoundSurfaceBringsBackTheBackBuffer) {
    makeTextureTarget();
    device->setRenderTargets(1, &color, depth, 0, 0, 0);
    // The surface is destroyed while bound. The device clears the handle through the pointer, so
    // TearDown does not destroy it a second time, while the depth surface is left for TearDown.
    device->destroyRenderSurface(&color);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), device->getBackBufferColorSurface());
    // The back buffer draws again.
    device->setViewport(0, 0, kWidth, kHeight);
    device->clear(kClearColor, ColorRGBA{1.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    EXPECT_EQ(readBack()[0], (Rgba{255, 255, 0, 255}));
}

TEST_F(OpenGLRenderSurfaceTest, AClearOfAColourTargetOfADepthFormatClearsNoColour) {
    ASSERT_TRUE(getGlCapabilities().renderTextureFormats[1]);
    const TextureId texture = device->createTextureId();
    // The seventh argument is the format: 1 here, a depth format, where the other tests pass 0.
    // The surface is still bound in the colour slot, yet the device must report no colour target.
    device->createRenderColorSurface(color, texture, kSurfaceSize, kSurfaceSize, 1, 0, 1, 2, 0);
    ASSERT_NE(color, nullptr);
    device->setRenderTargets(1, &color, nullptr, 0, 0, 0);
    EXPECT_FALSE(glDevice().hasColorTarget());
    installGlCallCounter();
    resetGlCallCounts();
    device->clear(kClearColor, ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    EXPECT_EQ(getGlCallCount("glClearColor"), 0u);
    // The glClear call still goes out once although only colour was asked for; what must be left
    // out is setting the clear colour.
    EXPECT_EQ(getGlCallCount("glClear"), 1u);
}

} // namespace vireo
