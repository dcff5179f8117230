// Reading the Direct3D 11 device's target back: a rectangle comes out as RGBA rows from its bottom up
// (checked against a pattern written into the swap chain's buffer), a multisampled target is resolved
// first, and a table of rectangles that are empty or reach outside the target gives false with a report
// and leaves the destination untouched. Also: read-back into ARGB and RGB images at an offset (other image
// formats and areas outside the image refused), the resolve cache (one texture reused by reads of one size,
// the least recently used of eight replaced by a ninth size), grabs of the target into a render texture
// (read back from it; rectangles outside refused), and random-write targets bound beside the colours.
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/TextureFormat.h"
#include "host/HostTestSupport.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

using namespace host;

constexpr int32_t kTargetWidth = 160;
constexpr int32_t kTargetHeight = 120;

// The pattern's pixel at column x of row `top` counted from the top.
uint32_t readBackPattern(int32_t x, int32_t top) {
    return static_cast<uint32_t>(x) | static_cast<uint32_t>(top) << 8 | 0x07u << 16 | 0xFFu << 24;
}

class D3D11ReadBackTest : public D3D11DeviceFixture {
protected:
    void writePattern() {
        std::vector<uint32_t> pixels(static_cast<size_t>(kTargetWidth * kTargetHeight));
        for (int32_t top = 0; top < kTargetHeight; ++top) {
            for (int32_t x = 0; x < kTargetWidth; ++x) {
                pixels[static_cast<size_t>(top * kTargetWidth + x)] = readBackPattern(x, top);
            }
        }
        ID3D11Texture2D* buffer = nullptr;
        ASSERT_EQ(getSwapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
        context->UpdateSubresource(buffer, 0, nullptr, pixels.data(), kTargetWidth * 4, 0);
        buffer->Release();
    }

    HostTestCapture capture;
};

TEST_F(D3D11ReadBackTest, ARectangleComesOutAsRowsFromItsBottomUp) {
    ASSERT_NO_FATAL_FAILURE(writePattern());
    constexpr int32_t x = 2;
    constexpr int32_t y = 3;
    constexpr int32_t width = 4;
    constexpr int32_t height = 2;
    std::vector<uint32_t> out(static_cast<size_t>(width * height), 0);
    ASSERT_TRUE(device->readPixels(x, y, width, height, out.data()));
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // Engine row y + row counted from the bottom is row (height - 1 - (y + row)) from the top.
            EXPECT_EQ(out[static_cast<size_t>(row * width + column)],
                      readBackPattern(x + column, kTargetHeight - 1 - (y + row)))
                << row << ", " << column;
        }
    }
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

struct RectangleCase {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

class D3D11ReadBackRectangleTest : public D3D11ReadBackTest,
                                   public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(D3D11ReadBackRectangleTest, ARectangleOutsideTheTargetIsRefusedAndNothingIsWritten) {
    const RectangleCase& c = GetParam();
    std::vector<uint32_t> out(16, 0xDEADBEEFu);
    EXPECT_FALSE(device->readPixels(c.x, c.y, c.width, c.height, out.data()));
    EXPECT_EQ(capture.errors("the pixels asked for lie outside the render target"), 1);
    for (uint32_t value : out) {
        EXPECT_EQ(value, 0xDEADBEEFu);
    }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, D3D11ReadBackRectangleTest,
                         ::testing::Values(RectangleCase{-1, 0, 2, 2}, RectangleCase{0, -1, 2, 2},
                                           RectangleCase{159, 0, 2, 2}, RectangleCase{0, 119, 2, 2},
                                           RectangleCase{0, 0, 0, 2}, RectangleCase{0, 0, 2, -3},
                                           RectangleCase{0x7FFFFFFF, 0, 2, 2},
                                           RectangleCase{2, 0, 0x7FFFFFFF, 1}, RectangleCase{0, 0, 161, 1}));

TEST_F(D3D11ReadBackTest, AMultisampledTargetIsResolvedBeforeItIsRead) {
    getD3D11HostConfig().adapters[0].multisampleCounts = 1u << 4;
    D3D11ColorSurface surface;
    surface.textureId = 0;
    surface.width = 8;
    surface.height = 8;
    surface.sampleCount = 4;
    ASSERT_TRUE(createD3D11ColorSurfaceObjects(surface));
    RenderSurfaceHandle colors[1] = {&surface};
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    device->clear(1, ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    const uint64_t resolves = d3d11CallCount(D3D11Call::ResolveSubresource);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device->readPixels(3, 3, 1, 1, pixel));
    EXPECT_EQ(d3d11CallCount(D3D11Call::ResolveSubresource), resolves + 1);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[3], 255);
    bindEyeRenderSurfaces(0);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// ---- read-back into images ----

TEST_F(D3D11ReadBackTest, ImagesTakeTheRectangleAsArgbOrRgbAtTheirOffsetFromTheBottomUp) {
    ASSERT_NO_FATAL_FAILURE(writePattern());
    constexpr int32_t x = 5;
    constexpr int32_t y = 7;
    constexpr int32_t width = 3;
    constexpr int32_t height = 4;
    constexpr int32_t dx = 2;
    constexpr int32_t dy = 1;
    for (TextureFormat format : {kTextureFormatA8R8G8B8, kTextureFormatR8G8B8}) {
        const int32_t bytes = format == kTextureFormatA8R8G8B8 ? 4 : 3;
        constexpr int32_t imageWidth = 8;
        constexpr int32_t imageHeight = 6;
        std::vector<uint8_t> storage(static_cast<size_t>(imageWidth * imageHeight * bytes), 0x5A);
        ImageView image;
        image.init(imageWidth, imageHeight, imageWidth * bytes, format, storage.data());
        ASSERT_TRUE(device->readbackImage(x, y, width, height, &image, dx, dy));
        for (int32_t row = 0; row < imageHeight; ++row) {
            for (int32_t column = 0; column < imageWidth; ++column) {
                const uint8_t* pixel =
                    storage.data() + static_cast<size_t>(row * imageWidth + column) * bytes;
                const bool inside = row >= dy && row < dy + height && column >= dx && column < dx + width;
                if (!inside) {
                    EXPECT_EQ(pixel[0], 0x5A) << "untouched outside the area";
                    continue;
                }
                // Image row dy + r holds engine row y + r of the target, which is row (height - 1 - (y + r))
                // from the top.
                const uint32_t want = readBackPattern(x + column - dx, kTargetHeight - 1 - (y + row - dy));
                const uint8_t red = static_cast<uint8_t>(want);
                const uint8_t green = static_cast<uint8_t>(want >> 8);
                const uint8_t blue = static_cast<uint8_t>(want >> 16);
                const uint8_t alpha = static_cast<uint8_t>(want >> 24);
                if (bytes == 4) {
                    EXPECT_EQ(pixel[0], alpha);
                    EXPECT_EQ(pixel[1], red);
                    EXPECT_EQ(pixel[2], green);
                    EXPECT_EQ(pixel[3], blue);
                } else {
                    EXPECT_EQ(pixel[0], red);
                    EXPECT_EQ(pixel[1], green);
                    EXPECT_EQ(pixel[2], blue);
                }
            }
        }
    }
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11ReadBackTest, OtherImageFormatsAndAreasOutsideTheImageAreRefusedUntouched) {
    std::vector<uint8_t> storage(64, 0x33);
    ImageView image;
    image.init(4, 4, 16, kTextureFormatR8G8B8A8, storage.data());
    EXPECT_FALSE(device->readbackImage(0, 0, 2, 2, &image, 0, 0));
    image.init(4, 4, 16, kTextureFormatA8R8G8B8, storage.data());
    EXPECT_FALSE(device->readbackImage(0, 0, 2, 2, &image, 3, 0));
    EXPECT_FALSE(device->readbackImage(0, 0, 2, 2, &image, 0, -1));
    EXPECT_EQ(capture.errors("the read-back area lies outside the image"), 2);
    EXPECT_FALSE(device->readbackImage(159, 0, 2, 2, &image, 0, 0));
    EXPECT_EQ(capture.errors("the pixels asked for lie outside the render target"), 1);
    for (uint8_t value : storage) {
        EXPECT_EQ(value, 0x33);
    }
}

// ---- the resolve cache ----

TEST_F(D3D11ReadBackTest, ReadsOfAMultisampledTargetReuseOneResolveTexture) {
    getD3D11HostConfig().adapters[0].multisampleCounts = 1u << 4;
    RenderSurfaceHandle surface = nullptr;
    device->createRenderColorSurface(surface, 0, 8, 8, 4, 1, 0, kD3D11SurfaceDimension2D, 0);
    ASSERT_NE(surface, nullptr);
    RenderSurfaceHandle colors[1] = {surface};
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    device->clear(1, ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device->readPixels(1, 1, 1, 1, pixel));
    const D3D11ResolveTexture first = device->getResolveCache().entry(0);
    ASSERT_NE(first.texture, nullptr);
    EXPECT_EQ(first.width, 8);
    const uint64_t textures = d3d11CallCount(D3D11Call::CreateTexture2D);
    ASSERT_TRUE(device->readPixels(2, 2, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(device->getResolveCache().entry(0).texture, first.texture);
    EXPECT_EQ(device->getResolveCache().entry(1).texture, nullptr);
    // Only the staging copy of the second read is made.
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateTexture2D), textures + 1);
    bindEyeRenderSurfaces(0);
    device->destroyRenderSurface(&surface);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11ReadBackTest, ANinthResolveSizeReplacesTheLeastRecentlyUsed) {
    D3D11ResolveCache& cache = device->getResolveCache();
    const D3D11ResolveTexture* entries[kD3D11ResolveTextureCount] = {};
    for (int32_t i = 0; i < kD3D11ResolveTextureCount; ++i) {
        entries[i] = cache.acquire(4 + i, 4, 0, false);
        ASSERT_NE(entries[i], nullptr);
    }
    // The first size used again: the second is now the oldest.
    EXPECT_EQ(cache.acquire(4, 4, 0, false), entries[0]);
    const D3D11ResolveTexture* ninth = cache.acquire(40, 4, 0, false);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(ninth, entries[1]);
    EXPECT_EQ(ninth->width, 40);
    EXPECT_EQ(cache.acquire(4, 4, 0, false), entries[0]);
    // Colour space and format are keys too.
    const D3D11ResolveTexture* sRGB = cache.acquire(40, 4, 0, true);
    ASSERT_NE(sRGB, nullptr);
    EXPECT_EQ(sRGB->sRGB, 1);
    EXPECT_EQ(sRGB, entries[2]);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// ---- grabs ----

TEST_F(D3D11ReadBackTest, AGrabCopiesTheTargetsRectangleToTheTexturesOrigin) {
    ASSERT_NO_FATAL_FAILURE(writePattern());
    RenderSurfaceHandle grab = nullptr;
    const TextureId id = device->createTextureId();
    device->createRenderColorSurface(grab, id, 16, 16, 1, 1, 0, kD3D11SurfaceDimension2D, 0);
    ASSERT_NE(grab, nullptr);
    constexpr int32_t x = 10;
    constexpr int32_t y = 20;
    constexpr int32_t width = 6;
    constexpr int32_t height = 5;
    device->grabIntoRenderTexture(nullptr, grab, x, y, width, height);
    RenderSurfaceHandle colors[1] = {grab};
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    // The grabbed rows sit at the texture's top: engine rows 16 - height .. 15.
    std::vector<uint32_t> out(static_cast<size_t>(width * height), 0);
    ASSERT_TRUE(device->readPixels(0, 16 - height, width, height, out.data()));
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            EXPECT_EQ(out[static_cast<size_t>(row * width + column)],
                      readBackPattern(x + column, kTargetHeight - 1 - (y + row)))
                << row << ", " << column;
        }
    }
    bindEyeRenderSurfaces(0);
    const uint64_t copies = d3d11CallCount(D3D11Call::CopySubresourceRegion);
    device->grabIntoRenderTexture(nullptr, grab, 150, 0, 16, 4);
    device->grabIntoRenderTexture(nullptr, grab, 0, 0, 17, 4);
    EXPECT_EQ(capture.errors("the grabbed rectangle lies outside the target or the texture"), 2);
    EXPECT_EQ(d3d11CallCount(D3D11Call::CopySubresourceRegion), copies);
    device->destroyRenderSurface(&grab);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// ---- random-write targets ----

TEST_F(D3D11ReadBackTest, RandomWriteTargetsBindBesideTheColoursUntilCleared) {
    RenderSurfaceHandle target = nullptr;
    RenderSurfaceHandle writable = nullptr;
    device->createRenderColorSurface(target, 0, 8, 8, 1, 1, 0, kD3D11SurfaceDimension2D, 0);
    device->createRenderColorSurface(writable, device->createTextureId(), 8, 8, 1, 1, 0,
                                     kD3D11SurfaceDimension2D, kD3D11SurfaceRandomWrite);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(writable, nullptr);
    ASSERT_NE(static_cast<D3D11ColorSurface*>(writable)->accessView, nullptr);
    constexpr ComputeHandle kBuffer = 77;
    device->createComputeBuffer(kBuffer, 16, 4, kD3D11ComputeBufferRaw);
    device->setUnorderedAccessSurface(1, writable);
    device->setUnorderedAccessBuffer(3, kBuffer);
    // Nothing is bound until the next target binding.
    EXPECT_EQ(context->bindings().pixelAccess[1], nullptr);
    RenderSurfaceHandle colors[1] = {target};
    const uint64_t withAccess = d3d11CallCount(D3D11Call::OMSetRenderTargetsAndUnorderedAccessViews);
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    EXPECT_EQ(d3d11CallCount(D3D11Call::OMSetRenderTargetsAndUnorderedAccessViews), withAccess + 1);
    EXPECT_EQ(context->bindings().pixelAccess[1], static_cast<D3D11ColorSurface*>(writable)->accessView);
    EXPECT_EQ(context->bindings().pixelAccess[2], nullptr);
    EXPECT_EQ(context->bindings().pixelAccess[3],
              device->getComputeObjects().findProgramBuffer(kBuffer)->accessView);
    EXPECT_EQ(getRandomWriteHighestIndex(), 3);
    // A slot past the four is reported and changes nothing.
    device->setUnorderedAccessSurface(4, writable);
    EXPECT_EQ(capture.errors("random-write slot 4 is not one of the 4 slots"), 1);
    EXPECT_EQ(getRandomWriteHighestIndex(), 3);
    device->clearUnorderedAccessTargets();
    EXPECT_EQ(getRandomWriteHighestIndex(), -1);
    EXPECT_EQ(context->bindings().pixelAccess[1], nullptr) << "clearing binds the targets again without them";
    EXPECT_EQ(context->bindings().pixelAccess[3], nullptr);
    EXPECT_EQ(context->bindings().renderTargets[0], static_cast<D3D11ColorSurface*>(target)->findView(0));
    bindEyeRenderSurfaces(0);
    device->destroyComputeBuffer(kBuffer);
    device->destroyRenderSurface(&writable);
    device->destroyRenderSurface(&target);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
