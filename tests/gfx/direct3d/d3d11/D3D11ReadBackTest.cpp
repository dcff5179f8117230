// Reading the Direct3D 11 device's target back: a rectangle comes out as RGBA rows from its bottom up
// (checked against a pattern written into the swap chain's buffer), a multisampled target is resolved
// first, and a table of rectangles that are empty or reach outside the target gives false with a report
// and leaves the destination untouched. Also: read-back into ARGB and RGB images at an offset (other image
// formats and areas outside the image refused), the resolve cache (one texture reused by reads of one size,
// the least recently used of eight replaced by a ninth size), grabs of the target into a render texture
// (read back from it; rectangles outside refused), and random-write targets bound beside the colours.
// Grabs into a texture of another pixel size drawn: the rectangle over the whole texture, at its size and
// stretched, checked against the pattern, with the target and viewport put back. Grabs into a multisampled
// texture (drawn) and out of one (resolved, then drawn) show the pattern's rectangle.
// A screen mode of another size than the device was made at is read back whole at that size: the kept
// swap chain's buffers take the mode's size along with the surface records.
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/TextureFormat.h"
#include "host/HostTestSupport.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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

// ---- grabs drawn between pixel sizes ----

// A half-precision float's value (sign, 5-bit exponent, 10-bit fraction).
float grabHalfValue(uint16_t half) {
    const int exponent = (half >> 10) & 0x1F;
    const int fraction = half & 0x3FF;
    const float magnitude = exponent == 0 ? std::ldexp(static_cast<float>(fraction), -24)
                                          : std::ldexp(static_cast<float>(fraction + 1024), exponent - 25);
    return (half & 0x8000) != 0 ? -magnitude : magnitude;
}

// The pixels of a half-float render texture as 8-bit RGBA words (each channel rounded from 0..1), rows from
// its top; empty when it cannot be read.
std::vector<uint32_t> grabbedHalfPixels(TextureId id, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels;
    const D3D11TextureRecord* record = findD3D11TextureRecord(id);
    if (record == nullptr || record->texture == nullptr) {
        return pixels;
    }
    D3D11_TEXTURE2D_DESC stagingDesc{};
    static_cast<ID3D11Texture2D*>(record->texture)->GetDesc(&stagingDesc);
    stagingDesc.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.BindFlags = 0;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    if (FAILED(getD3D11Device()->CreateTexture2D(&stagingDesc, nullptr, &staging))) {
        return pixels;
    }
    ID3D11DeviceContext* context = getImmediateContext();
    context->CopyResource(staging, record->texture);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        for (int32_t top = 0; top < height; ++top) {
            const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(mapped.pData) +
                                                                static_cast<size_t>(top) * mapped.RowPitch);
            for (int32_t column = 0; column < width; ++column) {
                uint32_t pixel = 0;
                for (int32_t channel = 0; channel < 4; ++channel) {
                    const long value = std::lround(grabHalfValue(row[column * 4 + channel]) * 255.0f);
                    pixel |= static_cast<uint32_t>(std::clamp(value, 0L, 255L)) << (8 * channel);
                }
                pixels.push_back(pixel);
            }
        }
        context->Unmap(staging, 0);
    }
    staging->Release();
    return pixels;
}

// The grabbed rectangle and the destination's size (a multiple of the rectangle's, so that each of its
// pixels' centres falls inside one source pixel's).
struct DrawnGrabCase {
    const char* name;
    int32_t scale;
};

class D3D11DrawnGrabTest : public D3D11ReadBackTest, public ::testing::WithParamInterface<DrawnGrabCase> {};

TEST_P(D3D11DrawnGrabTest, AGrabIntoAnotherPixelSizeDrawsTheRectangleOverTheWholeTexture) {
    ASSERT_NO_FATAL_FAILURE(writePattern());
    constexpr int32_t x = 10;
    constexpr int32_t y = 20;
    constexpr int32_t width = 8;
    constexpr int32_t height = 4;
    const int32_t scale = GetParam().scale;
    const int32_t destinationWidth = width * scale;
    const int32_t destinationHeight = height * scale;
    // Format 2: four half floats, 64 bits a pixel against the target's 32.
    RenderSurfaceHandle grab = nullptr;
    const TextureId id = device->createTextureId();
    device->createRenderColorSurface(grab, id, destinationWidth, destinationHeight, 1, 1, 2,
                                     kD3D11SurfaceDimension2D, 0);
    ASSERT_NE(grab, nullptr);
    device->setViewport(3, 4, 50, 40);
    device->grabIntoRenderTexture(nullptr, grab, x, y, width, height);
    EXPECT_EQ(capture.errors(), 0);
    // The target and the viewport are back.
    EXPECT_EQ(getD3D11CurrentColor(), getD3D11Runtime().engineSurface + 0);
    int32_t viewport[4];
    device->getViewport(viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[3], 40);

    // Row `top` of the texture (from its top) shows source row kTargetHeight - (y + height) + top / scale
    // from the target's top, the rectangle's top row first.
    const std::vector<uint32_t> seen = grabbedHalfPixels(id, destinationWidth, destinationHeight);
    ASSERT_EQ(seen.size(), static_cast<size_t>(destinationWidth * destinationHeight));
    int32_t wrong = 0;
    for (int32_t top = 0; top < destinationHeight; ++top) {
        for (int32_t column = 0; column < destinationWidth; ++column) {
            const uint32_t expected =
                readBackPattern(x + column / scale, kTargetHeight - (y + height) + top / scale);
            wrong += seen[static_cast<size_t>(top * destinationWidth + column)] == expected ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
    device->destroyRenderSurface(&grab);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, D3D11DrawnGrabTest,
                         ::testing::Values(DrawnGrabCase{"SameSize", 1}, DrawnGrabCase{"Stretched", 2}),
                         [](const ::testing::TestParamInfo<DrawnGrabCase>& info) {
                             return std::string(info.param.name);
                         });

// The pattern's rectangle grabbed into a 4x multisampled render texture of its size, which takes the drawn
// path whatever the pixel sizes (samples cannot be copied into), and read back from it (resolved); then,
// with that texture bound, grabbed out of it into a half-float texture (resolved, then drawn). Every sample
// of a pixel is drawn from the one texel, so both show the rectangle pixel for pixel.
TEST_F(D3D11ReadBackTest, AGrabIntoAMultisampledTextureAndOutOfOneShowsTheRectangle) {
    getD3D11HostConfig().adapters[0].multisampleCounts = 1u << 4;
    ASSERT_NO_FATAL_FAILURE(writePattern());
    constexpr int32_t x = 10;
    constexpr int32_t y = 20;
    constexpr int32_t width = 8;
    constexpr int32_t height = 4;
    RenderSurfaceHandle multi = nullptr;
    device->createRenderColorSurface(multi, device->createTextureId(), width, height, 4, 1, 0,
                                     kD3D11SurfaceDimension2D, 0);
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(static_cast<D3D11ColorSurface*>(multi)->sampleCount, 4);
    device->grabIntoRenderTexture(nullptr, multi, x, y, width, height);
    EXPECT_EQ(capture.errors(), 0);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u) << "the grab into the multisampled texture";
    EXPECT_EQ(getD3D11CurrentColor(), getD3D11Runtime().engineSurface + 0);
    RenderSurfaceHandle colors[1] = {multi};
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    // Its rows from the bottom are the target's rows y .. y + height - 1 from the bottom.
    std::vector<uint32_t> resolved(static_cast<size_t>(width * height), 0);
    ASSERT_TRUE(device->readPixels(0, 0, width, height, resolved.data()));
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            EXPECT_EQ(resolved[static_cast<size_t>(row * width + column)],
                      readBackPattern(x + column, kTargetHeight - 1 - (y + row)))
                << "into: " << row << ", " << column;
        }
    }
    RenderSurfaceHandle half = nullptr;
    const TextureId halfId = device->createTextureId();
    device->createRenderColorSurface(half, halfId, width, height, 1, 1, 2, kD3D11SurfaceDimension2D, 0);
    ASSERT_NE(half, nullptr);
    device->grabIntoRenderTexture(multi, half, 0, 0, width, height);
    EXPECT_EQ(capture.errors(), 0);
    EXPECT_EQ(getD3D11CurrentColor(), multi) << "the multisampled texture is bound again";
    // Its rows from the top are the target's rows from kTargetHeight - (y + height) from the top.
    const std::vector<uint32_t> seen = grabbedHalfPixels(halfId, width, height);
    ASSERT_EQ(seen.size(), static_cast<size_t>(width * height));
    for (int32_t top = 0; top < height; ++top) {
        for (int32_t column = 0; column < width; ++column) {
            EXPECT_EQ(seen[static_cast<size_t>(top * width + column)],
                      readBackPattern(x + column, kTargetHeight - (y + height) + top))
                << "out of: " << top << ", " << column;
        }
    }
    bindEyeRenderSurfaces(0);
    device->destroyRenderSurface(&half);
    device->destroyRenderSurface(&multi);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11ReadBackTest, AScreenModeOfAnotherSizeIsReadBackWholeAtThatSize) {
    constexpr int32_t width = kTargetWidth * 2;
    constexpr int32_t height = kTargetHeight * 2;
    int32_t outs[4] = {};
    ASSERT_TRUE(setupSwapChain(device, window, width, height, width, height, 0, false, false, 0, 1, &outs[0],
                               &outs[1], &outs[2], &outs[3]));
    const D3D11RuntimeState& runtime = getD3D11Runtime();
    ASSERT_FALSE(runtime.offscreen);
    EXPECT_EQ(runtime.engineSurface[0].width, width);
    ASSERT_NE(runtime.engineSurface[0].texture, nullptr);
    D3D11_TEXTURE2D_DESC buffer{};
    static_cast<ID3D11Texture2D*>(runtime.engineSurface[0].texture.get())->GetDesc(&buffer);
    EXPECT_EQ(buffer.Width, static_cast<uint32_t>(width));
    EXPECT_EQ(buffer.Height, static_cast<uint32_t>(height));
    // Red 1, green 0.2 (51 of 255 exactly), blue 0, opaque.
    device->clear(1, ColorRGBA{1.0f, 0.2f, 0.0f, 1.0f}, 1.0f, 0);
    std::vector<uint32_t> out(static_cast<size_t>(width * height), 0);
    ASSERT_TRUE(device->readPixels(0, 0, width, height, out.data()));
    const uint32_t cleared = 0xFFu | 51u << 8 | 0xFFu << 24;
    size_t others = 0;
    for (const uint32_t pixel : out) {
        others += pixel != cleared ? 1 : 0;
    }
    EXPECT_EQ(others, 0u) << "the first pixel " << std::hex << out[0];
    EXPECT_EQ(capture.errors("the pixels asked for lie outside the render target"), 0);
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
